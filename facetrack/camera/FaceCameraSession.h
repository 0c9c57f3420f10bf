#pragma once

#include "facetrack/camera/FaceCameraFrame.h"

class FaceAlertHandler;

// One opened camera with face tracking running: the pipeline the panel pulls frames from.
// Closing the session (destroying it) releases the camera.
class FaceCameraSession
{
public:
    enum class FrameResult {
        Ready,   // `frame` holds the next camera image and its faces
        NotYet,  // no frame arrived within the wait; try again later
        Lost,    // the camera stopped (unplugged, ended): the session is finished
    };

    virtual ~FaceCameraSession() = default;

    // Waits at most `waitMs` for the next frame, so that a silent camera never blocks the
    // GUI thread for long.
    virtual FrameResult acquireFrame(FaceCameraFrame &frame, int waitMs) = 0;
    // Alerts go to `handler` (not owned; nullptr: none) from inside acquireFrame.
    virtual void setAlertHandler(FaceAlertHandler *handler) = 0;
};
