#pragma once

#include "facetrack/camera/FaceCameraFrame.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QImage;

// Finds the faces on camera pictures, one picture after another, following the face it found
// on the ones before.
class FaceTracker
{
public:
    virtual ~FaceTracker() = default;

    // Loads what tracking needs, the first time only (it may take a second or two); the reason
    // when tracking cannot run, empty when it can.
    virtual QString prepare() = 0;
    // Forgets the face followed so far: the next picture is searched whole.
    virtual void restart() = 0;
    virtual std::vector<TrackedFace> track(const QImage &image) = 0;
};

using FaceTrackerFactory = std::function<std::unique_ptr<FaceTracker>()>;
