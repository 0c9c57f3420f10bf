#pragma once

#include "facetrack/camera/FaceCameraFrame.h"

#include <QString>

#include <memory>
#include <vector>

class FaceCameraSession;

// A camera opened for capture, or why it could not be.
struct FaceCameraOpening
{
    std::unique_ptr<FaceCameraSession> session;
    QString error; // when there is no session
};

// A camera back-end: lists its cameras and opens one for capture.
class FaceCameraRuntime
{
public:
    virtual ~FaceCameraRuntime() = default;

    virtual std::vector<FaceCameraInfo> cameras() = 0;
    // What the camera list says after `cameras()` found none; by default `noCameraFound()`.
    virtual QString noCameraText() const;
    static QString noCameraFound();
    virtual FaceCameraOpening open(const FaceCameraInfo &camera) = 0;

    // The back-end chosen by STRIVORA_FACE_CAMERA: "synthetic" for the synthetic camera;
    // unset (or unknown) for the system's video capture devices.
    static std::unique_ptr<FaceCameraRuntime> fromEnvironment();
};
