#pragma once

#include "device/SensorFrame.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Long sensor packets as a router sends them, parsed into frames the way the read thread does.
namespace sensorpackets {

inline void putLe(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Quaternion w, x, y, z; a location is sent when `location` is given.
inline SensorFrame longFrame(uint32_t suit, uint32_t node, uint16_t counter, const std::array<double, 4> &wxyz,
                             const std::array<double, 3> *location = nullptr, bool onFoot = false)
{
    std::vector<uint8_t> packet;
    packet.push_back(SensorFrame::LongType);
    putLe(packet, counter, 2);
    putLe(packet, (suit << 8) | (node & 0x3f), 4);
    uint16_t flags = SensorFrame::HasQuat;
    if (location != nullptr)
        flags |= SensorFrame::HasLocation;
    if (!onFoot)
        flags |= SensorFrame::NoFootBit;
    putLe(packet, flags, 2);
    for (double v : wxyz)
        putLe(packet, uint32_t(int32_t(std::lround(v * 1073741824.0))), 4);
    if (location != nullptr) {
        for (double v : *location)
            putLe(packet, uint32_t(int32_t(std::lround(v * 65536.0))), 4);
    }
    SensorFrame frame;
    frame.parse(packet.data(), SensorFrame::LongForm);
    return frame;
}

} // namespace sensorpackets
