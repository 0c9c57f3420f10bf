#include "ScriptedFaceCamera.h"

namespace {

class ScriptedSession : public FaceCameraSession
{
public:
    explicit ScriptedSession(std::shared_ptr<ScriptedCamera> state)
        : m_state(std::move(state))
    {
        ++m_state->opened;
    }
    ~ScriptedSession() override { ++m_state->closed; }

    FrameResult acquireFrame(FaceCameraFrame &frame, int) override
    {
        FrameResult result = FrameResult::Ready;
        if (m_state->script.empty()) {
            frame = m_state->steadyFrame;
        } else {
            result = m_state->script.front().result;
            frame = m_state->script.front().frame;
            m_state->script.pop_front();
        }
        if (result == FrameResult::Ready) {
            if (m_state->acquired == 0 && m_alerts && m_state->alertOnFirstFrame)
                m_alerts->onFiredAlert(m_state->alertOnFirstFrame);
            ++m_state->acquired;
        }
        return result;
    }

    void setAlertHandler(FaceAlertHandler *handler) override { m_alerts = handler; }

private:
    std::shared_ptr<ScriptedCamera> m_state;
    FaceAlertHandler *m_alerts = nullptr;
};

} // namespace

QImage ScriptedCamera::picture(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ScriptedFaceCamera::ScriptedFaceCamera(std::shared_ptr<ScriptedCamera> state)
    : m_state(std::move(state))
{
}

std::vector<FaceCameraInfo> ScriptedFaceCamera::cameras()
{
    return m_state->cameras;
}

std::unique_ptr<FaceCameraSession> ScriptedFaceCamera::open(const FaceCameraInfo &)
{
    if (m_state->openFails)
        return nullptr;
    return std::make_unique<ScriptedSession>(m_state);
}
