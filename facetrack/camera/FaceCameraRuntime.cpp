/*
 * Picks the camera back-end from an environment variable and supplies the default text for an
 * empty camera list.
 */
#include "FaceCameraRuntime.h"

#include "facetrack/FaceTrackLog.h"
#include "facetrack/camera/SyntheticFaceCamera.h"
#include "facetrack/camera/V4l2FaceCamera.h"

#include <QCoreApplication>

QString FaceCameraRuntime::noCameraText() const
{
    return noCameraFound();
}

// Static, so the text is also available when there is no runtime object.
QString FaceCameraRuntime::noCameraFound()
{
    return QCoreApplication::translate("FaceCameraRuntime", "未找到摄像头");
}

std::unique_ptr<FaceCameraRuntime> FaceCameraRuntime::fromEnvironment()
{
    const QByteArray choice = qgetenv("STRIVORA_FACE_CAMERA");
    if (choice == "synthetic")
        return std::make_unique<SyntheticFaceCamera>();
    // An unknown value is only logged and then treated like an unset one.
    if (!choice.isEmpty())
        qCDebug(lcFaceTrack) << "unknown face camera" << choice << "- using the video capture devices";
    return std::make_unique<V4l2FaceCamera>();
}
