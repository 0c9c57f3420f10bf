#include "SyntheticFaceCamera.h"

#include "facetrack/camera/SyntheticFaceSession.h"

namespace {
const QString kDeviceId = QStringLiteral("synthetic:0");
}

SyntheticFaceCamera::SyntheticFaceCamera(int frameLimit)
    : m_frameLimit(frameLimit)
{
}

std::vector<FaceCameraInfo> SyntheticFaceCamera::cameras()
{
    return {{QStringLiteral("Synthetic Face Camera"), kDeviceId}};
}

std::unique_ptr<FaceCameraSession> SyntheticFaceCamera::open(const FaceCameraInfo &camera)
{
    if (camera.deviceId != kDeviceId)
        return nullptr;
    return std::make_unique<SyntheticFaceSession>(m_frameLimit);
}
