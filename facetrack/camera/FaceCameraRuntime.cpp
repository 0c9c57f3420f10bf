#include "FaceCameraRuntime.h"

#include "facetrack/FaceTrackLog.h"
#include "facetrack/camera/SyntheticFaceCamera.h"

std::unique_ptr<FaceCameraRuntime> FaceCameraRuntime::fromEnvironment()
{
    const QByteArray choice = qgetenv("STRIVORA_FACE_CAMERA");
    if (choice == "synthetic")
        return std::make_unique<SyntheticFaceCamera>();
    if (!choice.isEmpty())
        qCDebug(lcFaceTrack) << "unknown face camera" << choice;
    return nullptr;
}
