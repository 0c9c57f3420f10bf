#pragma once

#include "facetrack/camera/FaceCameraFrame.h"
#include "facetrack/camera/FaceCameraSession.h"

#include <QImage>

// The synthetic camera's pictures: a drawn face drifting and turning slowly. Picture n always
// shows the face where it stands at n, however fast pictures are asked for, so a run of it is
// the same every time.
class SyntheticFaceSession : public FaceCameraSession
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit SyntheticFaceSession(int frameLimit);

    FrameResult acquireFrame(QImage &image, int waitMs) override;

    // Picture `index`.
    static QImage pictureAt(int index);
    // Where the face of picture `index` truly is: the box from brows to chin and temple to
    // temple, and its pose in degrees (yaw > 0 looking to the picture's right, pitch > 0 up,
    // roll > 0 leaning clockwise).
    static TrackedFace truthAt(int index);

private:
    int m_frameLimit;
    int m_next = 0;
};
