/*
 * Builds the fixed-size commands sent to nodes. make() fills the header of a zeroed command, and
 * calibrateAll() builds on it to address a whole suit and add calibration data.
 */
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
        // Value-initialisation zeroes the payload, so bytes a command doesn't use go out as 0.
        sendToNode c{};
        c.kind = kind;
        c.command = command;
        c.packageWord = packageWord;
        return c;
    }
    static sendToNode calibrateAll(uint32_t suitNumber, const _cali_TypeDef &cali)
    {
        // For suit 3 the word is 3 * 256 + 62 = 830.
        sendToNode c = make(KindCalibration, CmdCalibrate, (suitNumber << 8) + AllNodes);
        const auto bytes = cali.toBytes();
        // The calibration bytes must fit in the 64-byte payload; what follows them stays zero.
        std::memcpy(c.payload, bytes.data(), bytes.size());
        return c;
    }
};
#pragma pack(pop)

// Without the packing, packageWord would move to offset 4 and the size would grow to 72.
static_assert(sizeof(sendToNode) == 70);
static_assert(offsetof(sendToNode, kind) == 0);
static_assert(offsetof(sendToNode, command) == 1);
static_assert(offsetof(sendToNode, packageWord) == 2);
static_assert(offsetof(sendToNode, payload) == 6);
