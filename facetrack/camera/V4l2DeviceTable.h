#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One /dev/video* node as the system describes it.
struct V4l2Node
{
    QString path;
    int error = 0;                  // errno when the node could not be opened or queried; the rest is then empty
    QString card;                   // the device's name
    QString busInfo;                // where it is plugged in: stays the same when the node numbers change
    std::uint32_t capabilities = 0; // of the whole device
    std::uint32_t deviceCaps = 0;   // of this node, when capabilities has V4L2_CAP_DEVICE_CAPS
};

// The video device nodes of the system, or a table standing in for them.
class V4l2DeviceTable
{
public:
    virtual ~V4l2DeviceTable() = default;
    // Every node in number order, queried now.
    virtual std::vector<V4l2Node> scan() const = 0;
};
