#pragma once

#include "facetrack/camera/FaceCameraRuntime.h"

// A camera that needs no hardware: one drawn face moving slowly, the same pictures on every
// run, for tests and demonstrations.
class SyntheticFaceCamera : public FaceCameraRuntime
{
public:
    // A positive `frameLimit` ends each session after that many frames, like a camera
    // unplugged at a known moment; 0 runs for ever.
    explicit SyntheticFaceCamera(int frameLimit = 0);

    std::vector<FaceCameraInfo> cameras() override;
    FaceCameraOpening open(const FaceCameraInfo &camera) override;

private:
    int m_frameLimit;
};
