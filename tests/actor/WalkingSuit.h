#pragma once

#include "device/SensorFrame.h"

#include <array>
#include <cstdint>

class SuitMotion;

// The simulated router's walking performer as the frames a read thread hands over: every node of
// one suit at a moment of the walk, encoded as the router encodes them and parsed as the read
// thread parses them.
class WalkingSuit
{
public:
    static constexpr int NodeCount = 17;
    using Frames = std::array<SensorFrame, NodeCount>;

    explicit WalkingSuit(uint32_t suitNumber);

    // False when the build has no walk among the simulated motions.
    bool valid() const { return walk != nullptr; }
    // The suit `seconds` into the walk (standing before 0), with packet counter `counter`,
    // stamped as received at `receiveTimeMs`.
    void frames(uint16_t counter, double seconds, int64_t receiveTimeMs, Frames &out) const;

private:
    uint32_t suitNumber;
    const SuitMotion *walk;
};
