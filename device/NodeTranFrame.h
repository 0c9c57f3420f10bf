#pragma once

#include "device/SendToNode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The host-to-router frame that carries one node command: 's', four zeros, 'F', the command,
// 58 zeros. The read worker sends its bytes in place of the poll until the router acknowledges.
#pragma pack(push, 1)
struct nodeTran_ST2RT_TypeDef
{
    uint8_t head; // 's'
    uint8_t reserved[4];
    uint8_t tag; // 'F'
    sendToNode command;
    uint8_t tail[58];

    static constexpr std::size_t Size = 134;

    nodeTran_ST2RT_TypeDef() : head('s'), reserved{}, tag(0), command{}, tail{} {}
    explicit nodeTran_ST2RT_TypeDef(const sendToNode &c) : nodeTran_ST2RT_TypeDef()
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
