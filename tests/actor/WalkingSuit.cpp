/*
 * Each node is sampled from the walk, scaled to the packet's integer fields, encoded, and parsed
 * back into the caller's frame, so the values carry the packet format's rounding.
 */
#include "WalkingSuit.h"

#include "SensorPacketEncoder.h"
#include "SuitMotion.h"
#include "UsbSim.h"

#include <cmath>

WalkingSuit::WalkingSuit(uint32_t suitNumber) : suitNumber(suitNumber), walk(SuitMotion::of(USBSIM_MOTION_WALK)) {}

// Needs valid() to be true, since walk is dereferenced for every node.
void WalkingSuit::frames(uint16_t counter, double seconds, int64_t receiveTimeMs, Frames &out) const
{
    for (int node = 0; node < NodeCount; ++node) {
        const SuitMotion::NodeSample s = walk->sample(node, seconds);
        usbsim::PacketFields f;
        f.counter = counter;
        // The node fills the low byte and the suit number the bits above it: suit 7, node 3 gives
        // 0x703.
        f.packageWord = (suitNumber << 8) | uint32_t(node);
        f.flags = SensorFrame::HasQuat;
        // Fixed point with 30 fractional bits: 1.0 becomes 1073741824 and -0.5 becomes -536870912,
        // so the components of a unit quaternion fit in int32.
        for (int i = 0; i < 4; ++i)
            f.quat[i] = int32_t(std::lround(s.quat[size_t(i)] * 1073741824.0));
        if (SuitMotion::isFootNode(node)) {
            f.flags |= SensorFrame::HasLocation;
            for (int i = 0; i < 3; ++i)
                f.location[i] = int32_t(std::lround(s.location[size_t(i)] * 65536.0));
            if (s.planted)
                f.flags |= SensorFrame::NoFootBit; // set by the router while the foot is planted
        }
        uint8_t packet[SensorFrame::MaxPacketSize];
        usbsim::encodePacket(f, false, packet);
        SensorFrame &frame = out[size_t(node)];
        frame.parse(packet, SensorFrame::LongForm, receiveTimeMs);
    }
}
