#pragma once

#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/camera/FaceCameraSession.h"
#include "facetrack/tracker/FaceTracker.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// A camera and tracker the test drives: which cameras exist, whether opening fails, what each
// picture request returns and which faces the tracker then finds. The state outlives the
// runtime, which the panel owns; pictures are taken on the panel's worker thread.
struct ScriptedCamera
{
    struct Step
    {
        FaceCameraSession::FrameResult result;
        FaceCameraFrame frame; // the picture and the faces the tracker finds on it
    };

    // Set up before the camera is opened.
    std::vector<FaceCameraInfo> cameras{{QStringLiteral("Scripted Camera"), QStringLiteral("scripted:0")}};
    QString openError;                          // not empty: opening fails with it
    std::optional<FaceCameraFrame> steadyFrame; // delivered once the script is used up; none: nothing comes
    QString trackerNotReady;                    // not empty: the tracker cannot start, for this reason

    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::atomic<int> acquired{0}; // pictures delivered

    // Appends a step to the script, which is taken first; also while the camera runs.
    void add(FaceCameraSession::FrameResult result, const FaceCameraFrame &frame = {});
    // Takes the next step for the session; the faces wait for the tracker.
    FaceCameraSession::FrameResult next(QImage &image);
    // The faces of the oldest picture delivered and not yet tracked.
    std::vector<TrackedFace> facesOfNextPicture();

    // A plain 640 x 480 picture of one colour.
    static QImage picture(const QColor &colour, int width = 640, int height = 480);

private:
    std::mutex m_mutex; // the script and the faces between the test and the worker thread
    std::deque<Step> m_script;
    std::deque<std::vector<TrackedFace>> m_delivered;
};

class ScriptedFaceCamera : public FaceCameraRuntime
{
public:
    explicit ScriptedFaceCamera(std::shared_ptr<ScriptedCamera> state);

    std::vector<FaceCameraInfo> cameras() override;
    FaceCameraOpening open(const FaceCameraInfo &camera) override;

private:
    std::shared_ptr<ScriptedCamera> m_state;
};

// Finds on each picture the faces the script gave it.
class ScriptedFaceTracker : public FaceTracker
{
public:
    explicit ScriptedFaceTracker(std::shared_ptr<ScriptedCamera> state);

    QString prepare() override;
    void restart() override {}
    std::vector<TrackedFace> track(const QImage &image) override;

    static FaceTrackerFactory factory(std::shared_ptr<ScriptedCamera> state);

private:
    std::shared_ptr<ScriptedCamera> m_state;
};
