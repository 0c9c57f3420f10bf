#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// What the panel knows of a camera and of the faces the tracker found on its pictures.

struct FaceCameraInfo
{
    QString name;     // shown in the panel's camera list
    QString deviceId; // the back-end's own key for opening this camera again
};

struct CameraLandmark
{
    QPointF image;      // position in the camera image, in pixels
    int confidence = 0; // 0: the point is only guessed, outside the picture
};

struct FacePose
{
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
};

struct TrackedFace
{
    int userId = 0;
    std::optional<QRect> boundingRect;                    // only when detection reports one
    std::optional<std::vector<CameraLandmark>> landmarks; // only when landmark data exists
    std::optional<FacePose> pose;
};

struct FaceCameraFrame
{
    QImage image; // 32-bit RGB, top-down
    std::vector<TrackedFace> faces;
};
