#pragma once

#include "facetrack/camera/FaceCameraFrame.h"
#include "facetrack/camera/V4l2DeviceTable.h"

#include <vector>

// A capture camera as the panel lists it: its name and bus info, and the node it is on now.
struct V4l2Camera
{
    FaceCameraInfo info; // name: the card's; device id: the bus info
    QString node;
};

// Which video nodes are cameras the panel can capture from.
namespace V4l2Listing {

// The nodes that capture video frames by streaming, one per device: a webcam's other nodes
// (metadata, a second format) share its bus info and are left out. Cards of the same name are
// told apart by their bus info.
std::vector<V4l2Camera> captureCameras(const std::vector<V4l2Node> &nodes);

// What the camera list says when `captureCameras` found none among `nodes`.
QString noCameraText(const std::vector<V4l2Node> &nodes);

} // namespace V4l2Listing
