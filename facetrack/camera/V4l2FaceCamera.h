#pragma once

#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/camera/V4l2DeviceTable.h"

#include <memory>

// The system's video capture devices (webcams) through V4L2. A camera is known by its bus
// info, so it is found again when its node number changed since it was listed.
class V4l2FaceCamera : public FaceCameraRuntime
{
public:
    // The /dev/video* nodes.
    V4l2FaceCamera();
    explicit V4l2FaceCamera(std::unique_ptr<V4l2DeviceTable> devices);

    std::vector<FaceCameraInfo> cameras() override;
    QString noCameraText() const override;
    FaceCameraOpening open(const FaceCameraInfo &camera) override;

private:
    std::unique_ptr<V4l2DeviceTable> m_devices;
    QString m_noCameraText;
};
