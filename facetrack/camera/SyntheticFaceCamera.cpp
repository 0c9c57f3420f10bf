/*
 * Offers a single camera under a fixed id and opens it as a session of drawn pictures, handing
 * each session the frame limit given at construction.
 */
#include "SyntheticFaceCamera.h"

#include "facetrack/camera/SyntheticFaceSession.h"

namespace {
const QString kDeviceId = QStringLiteral("synthetic:0");
}

SyntheticFaceCamera::SyntheticFaceCamera(int frameLimit) : m_frameLimit(frameLimit) {}

std::vector<FaceCameraInfo> SyntheticFaceCamera::cameras()
{
    return {{QStringLiteral("Synthetic Face Camera"), kDeviceId}};
}

FaceCameraOpening SyntheticFaceCamera::open(const FaceCameraInfo &camera)
{
    // Only the id is compared, so the camera's name plays no part.
    if (camera.deviceId != kDeviceId)
        return {nullptr, QStringLiteral("no synthetic camera %1").arg(camera.deviceId)};
    return {std::make_unique<SyntheticFaceSession>(m_frameLimit), QString()};
}
