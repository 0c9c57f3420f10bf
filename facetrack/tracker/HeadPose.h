#pragma once

#include "facetrack/camera/FaceCameraFrame.h"

#include <QSize>

#include <optional>
#include <vector>

// The head's turn from six of the 68 face landmarks (eye and mouth corners, nose tip, chin),
// fitted to a generic head seen by a camera of about 53 degrees across. In degrees: yaw > 0 when
// the face looks towards the picture's right, pitch > 0 when it looks up, roll > 0 when it leans
// clockwise in the picture.
namespace HeadPose {

std::optional<FacePose> fromLandmarks(const std::vector<CameraLandmark> &landmarks, const QSize &imageSize);

} // namespace HeadPose
