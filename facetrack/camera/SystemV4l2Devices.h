#pragma once

#include "facetrack/camera/V4l2DeviceTable.h"

// The /dev/video* nodes, each asked for its capabilities (VIDIOC_QUERYCAP).
class SystemV4l2Devices : public V4l2DeviceTable
{
public:
    std::vector<V4l2Node> scan() const override;
};
