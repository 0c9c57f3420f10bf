#pragma once

#include "device/SensorFrame.h"

#include <cstdint>

// What a suit keeps of one node: its last frame, counters and status values.
struct SensorNodeState
{
    uint32_t suitNumber = 0;
    uint8_t nodePosition = 0;
    uint64_t framesReceived = 0;
    uint64_t framesAtRateTick = 0;
    SensorFrame lastFrame{};
    uint8_t battery = 0; // last non-zero level received
    uint8_t magnetic = 0;
    int32_t calibration = 0;
    uint64_t lastReceiveMs = 0;
    uint16_t frameRate = 0;
    bool link = false;
};
