#pragma once

#include "device/SensorFrame.h"
#include "platform/TickCount.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace calibrationframes {

// A raw frame of node `node` of `suit` standing in the calibration pose: facing the view (heading
// 180°) with the reference vector up, entered calibration or not, disturbed or not.
inline SensorFrame standing(uint32_t suit, int node, uint8_t entered, uint8_t magnetic)
{
    SensorFrame frame{};
    frame.packageWord = (suit << 8) | uint32_t(node);
    frame.receiveTimeMs = TickCount::nowMs();
    frame.setQuaternion({1, 0, 0, 0});
    const float up[3] = {0, 0, 1};
    std::memcpy(reinterpret_cast<char *>(&frame) + offsetof(SensorFrame, vectorA), up, sizeof up);
    frame.angle = 180.0f;
    frame.calibrating = entered;
    frame.magnetic = magnetic;
    return frame;
}

} // namespace calibrationframes
