#pragma once

#include "device/CaliTypeDef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// One node command as the nodes receive it: 70 packed little-endian bytes.
#pragma pack(push, 1)
struct sendToNode
{
    uint8_t kind;
    uint8_t command;
    uint32_t packageWord; // suit number * 256 + node position; position 62 addresses every node
    uint8_t payload[64];

    static constexpr uint8_t KindCalibration = 0x10;
    static constexpr uint8_t KindNodeControl = 0x40;
    static constexpr uint8_t CmdCalibrate = 0x01;
    static constexpr uint8_t CmdClose = 0x03;
    static constexpr uint8_t CmdClearCalibration = 0x04;
    static constexpr uint32_t AllNodes = 62;

    static sendToNode make(uint8_t kind, uint8_t command, uint32_t packageWord)
    {
        sendToNode c{};
        c.kind = kind;
        c.command = command;
        c.packageWord = packageWord;
        return c;
    }
    static sendToNode calibrateAll(uint32_t suitNumber, const _cali_TypeDef& cali)
    {
        sendToNode c = make(KindCalibration, CmdCalibrate, (suitNumber << 8) + AllNodes);
        const auto bytes = cali.toBytes();
        std::memcpy(c.payload, bytes.data(), bytes.size());
        return c;
    }
};
#pragma pack(pop)

static_assert(sizeof(sendToNode) == 70);
static_assert(offsetof(sendToNode, kind) == 0);
static_assert(offsetof(sendToNode, command) == 1);
static_assert(offsetof(sendToNode, packageWord) == 2);
static_assert(offsetof(sendToNode, payload) == 6);

// The host-to-router frame that carries one node command: 's', four zeros, 'F', the command,
// 58 zeros. The read worker sends its bytes in place of the poll until the router acknowledges.
#pragma pack(push, 1)
struct nodeTran_ST2RT_TypeDef
{
    uint8_t head;       // 's'
    uint8_t reserved[4];
    uint8_t tag;        // 'F'
    sendToNode command;
    uint8_t tail[58];

    static constexpr std::size_t Size = 134;

    nodeTran_ST2RT_TypeDef() : head('s'), reserved{}, tag(0), command{}, tail{} {}
    explicit nodeTran_ST2RT_TypeDef(const sendToNode& c) : nodeTran_ST2RT_TypeDef()
    {
        tag = 'F';
        command = c;
    }

    // The wire bytes, written field by field in little-endian order.
    std::array<uint8_t, Size> toBytes() const
    {
        std::array<uint8_t, Size> out{};
        out[0] = head;
        out[5] = tag;
        out[6] = command.kind;
        out[7] = command.command;
        for (int i = 0; i < 4; ++i)
            out[8 + i] = uint8_t(command.packageWord >> (8 * i));
        std::memcpy(out.data() + 12, command.payload, sizeof command.payload);
        return out;
    }
};
#pragma pack(pop)

static_assert(sizeof(nodeTran_ST2RT_TypeDef) == nodeTran_ST2RT_TypeDef::Size);
static_assert(offsetof(nodeTran_ST2RT_TypeDef, head) == 0);
static_assert(offsetof(nodeTran_ST2RT_TypeDef, reserved) == 1);
static_assert(offsetof(nodeTran_ST2RT_TypeDef, tag) == 5);
static_assert(offsetof(nodeTran_ST2RT_TypeDef, command) == 6);
static_assert(offsetof(nodeTran_ST2RT_TypeDef, tail) == 76);
