#pragma once

#include "facetrack/camera/FaceCameraFrame.h"

#include <memory>
#include <vector>

class FaceCameraSession;

// A face-tracking camera back-end: lists its cameras and opens one with face detection,
// landmarks and pose enabled.
class FaceCameraRuntime
{
public:
    virtual ~FaceCameraRuntime() = default;

    virtual std::vector<FaceCameraInfo> cameras() = 0;
    // Null when the camera cannot be set up for face tracking.
    virtual std::unique_ptr<FaceCameraSession> open(const FaceCameraInfo &camera) = 0;

    // The back-end chosen by STRIVORA_FACE_CAMERA: "synthetic" for the synthetic camera;
    // unset means no camera runtime is installed (null).
    static std::unique_ptr<FaceCameraRuntime> fromEnvironment();
};
