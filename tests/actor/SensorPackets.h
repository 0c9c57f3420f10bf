#pragma once

#include "SensorPacketEncoder.h"

#include "device/SensorFrame.h"
#include "platform/TickCount.h"

#include <array>
#include <cmath>
#include <cstdint>

// Long sensor packets as a router sends them (the simulated router's encoder), parsed into
// frames the way the read thread does.
namespace sensorpackets {

// Quaternion w, x, y, z; a location is sent when `location` is given.
inline SensorFrame longFrame(uint32_t suit, uint32_t node, uint16_t counter, const std::array<double, 4> &wxyz,
                             const std::array<double, 3> *location = nullptr, bool onFoot = false)
{
    usbsim::PacketFields fields;
    fields.counter = counter;
    fields.packageWord = (suit << 8) | (node & 0x3f);
    fields.flags = SensorFrame::HasQuat;
    if (location != nullptr)
        fields.flags |= SensorFrame::HasLocation;
    if (!onFoot)
        fields.flags |= SensorFrame::NoFootBit;
    for (int i = 0; i < 4; ++i)
        fields.quat[i] = int32_t(std::lround(wxyz[size_t(i)] * 1073741824.0));
    if (location != nullptr) {
        for (int i = 0; i < 3; ++i)
            fields.location[i] = int32_t(std::lround((*location)[size_t(i)] * 65536.0));
    }
    uint8_t packet[SensorFrame::MaxPacketSize];
    usbsim::encodePacket(fields, false, packet);
    SensorFrame frame;
    frame.parse(packet, SensorFrame::LongForm, int64_t(TickCount::nowMs()));
    return frame;
}

} // namespace sensorpackets
