#pragma once

class QImage;

// One opened camera delivering pictures. Closing the session (destroying it) releases the
// camera. A session is used by one thread at a time.
class FaceCameraSession
{
public:
    enum class FrameResult {
        Ready,  // `image` holds the next picture
        NotYet, // no picture arrived within the wait; try again
        Lost,   // the camera stopped (unplugged, ended): the session is finished
    };

    virtual ~FaceCameraSession() = default;

    // Waits at most `waitMs` for the next picture, so that a silent camera never holds its
    // caller for long.
    virtual FrameResult acquireFrame(QImage &image, int waitMs) = 0;
};
