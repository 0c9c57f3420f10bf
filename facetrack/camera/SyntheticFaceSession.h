#pragma once

#include "facetrack/camera/FaceCameraSession.h"

// The synthetic camera's pipeline. Frame n always shows the face where it stands at n, however
// fast frames are asked for, so a recording of it is the same on every run.
class SyntheticFaceSession : public FaceCameraSession
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kLandmarkCount = 78;

    explicit SyntheticFaceSession(int frameLimit);

    FrameResult acquireFrame(FaceCameraFrame &frame, int waitMs) override;
    void setAlertHandler(FaceAlertHandler *handler) override;

    // The face as the tracker reports it in frame `index`.
    static TrackedFace faceAt(int index);

private:
    int m_frameLimit;
    int m_next = 0;
    FaceAlertHandler *m_alerts = nullptr;
};
