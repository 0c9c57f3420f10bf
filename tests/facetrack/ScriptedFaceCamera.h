#pragma once

#include "facetrack/camera/FaceAlertHandler.h"
#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/camera/FaceCameraSession.h"

#include <deque>
#include <memory>

// A camera back-end the test drives: which cameras exist, whether opening fails, and what
// each frame request returns. The state outlives the runtime, which the panel owns.
struct ScriptedCamera
{
    struct Step
    {
        FaceCameraSession::FrameResult result;
        FaceCameraFrame frame;
    };

    std::vector<FaceCameraInfo> cameras{{QStringLiteral("Scripted Camera"), QStringLiteral("scripted:0")}};
    bool openFails = false;
    std::deque<Step> script;   // taken first
    FaceCameraFrame steadyFrame; // delivered once the script is used up
    int alertOnFirstFrame = 0;  // 0: none

    int opened = 0;
    int closed = 0;
    int acquired = 0; // frames delivered

    // A plain 640 x 480 picture of one colour.
    static QImage picture(const QColor &colour, int width = 640, int height = 480);
};

class ScriptedFaceCamera : public FaceCameraRuntime
{
public:
    explicit ScriptedFaceCamera(std::shared_ptr<ScriptedCamera> state);

    std::vector<FaceCameraInfo> cameras() override;
    std::unique_ptr<FaceCameraSession> open(const FaceCameraInfo &camera) override;

private:
    std::shared_ptr<ScriptedCamera> m_state;
};
