/*
 * Plays a scripted camera and a matching tracker from one shared state. The session pulls steps
 * from the state on each picture request, and a delivered picture leaves its faces in a queue that
 * the tracker then empties in the same order. The tracker ignores the image it is handed, so the
 * pairing rests on one track() call per delivered picture.
 */
#include "ScriptedFaceCamera.h"

#include <thread>

namespace {

class ScriptedSession : public FaceCameraSession
{
public:
    explicit ScriptedSession(std::shared_ptr<ScriptedCamera> state) : m_state(std::move(state)) { ++m_state->opened; }
    ~ScriptedSession() override { ++m_state->closed; }

    FrameResult acquireFrame(QImage &image, int waitMs) override
    {
        const FrameResult result = m_state->next(image);
        // next() has released the mutex by now, so a test can add steps while this thread sleeps.
        if (result == FrameResult::NotYet)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs)); // as a silent camera
        return result;
    }

private:
    std::shared_ptr<ScriptedCamera> m_state;
};

} // namespace

void ScriptedCamera::add(FaceCameraSession::FrameResult result, const FaceCameraFrame &frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back({result, frame});
}

FaceCameraSession::FrameResult ScriptedCamera::next(QImage &image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FaceCameraSession::FrameResult result = FaceCameraSession::FrameResult::NotYet;
    FaceCameraFrame frame;
    // Script steps go before the steady frame; with neither, the result stays NotYet and the
    // caller's image is left untouched.
    if (!m_script.empty()) {
        result = m_script.front().result;
        frame = m_script.front().frame;
        m_script.pop_front();
    } else if (steadyFrame) {
        result = FaceCameraSession::FrameResult::Ready;
        frame = *steadyFrame;
    }
    if (result == FaceCameraSession::FrameResult::Ready) {
        image = frame.image;
        // Queued even when there are no faces, which keeps one entry per picture: an empty picture
        // followed by one with two faces gives the tracker none, then two.
        m_delivered.push_back(frame.faces);
        ++acquired;
    }
    return result;
}

std::vector<TrackedFace> ScriptedCamera::facesOfNextPicture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_delivered.empty())
        return {};
    std::vector<TrackedFace> faces = std::move(m_delivered.front());
    m_delivered.pop_front();
    return faces;
}

QImage ScriptedCamera::picture(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ScriptedFaceCamera::ScriptedFaceCamera(std::shared_ptr<ScriptedCamera> state) : m_state(std::move(state)) {}

std::vector<FaceCameraInfo> ScriptedFaceCamera::cameras()
{
    return m_state->cameras;
}

FaceCameraOpening ScriptedFaceCamera::open(const FaceCameraInfo &)
{
    // Failing here creates no session, so the opened counter does not move.
    if (!m_state->openError.isEmpty())
        return {nullptr, m_state->openError};
    return {std::make_unique<ScriptedSession>(m_state), QString()};
}

ScriptedFaceTracker::ScriptedFaceTracker(std::shared_ptr<ScriptedCamera> state) : m_state(std::move(state)) {}

QString ScriptedFaceTracker::prepare()
{
    return m_state->trackerNotReady;
}

std::vector<TrackedFace> ScriptedFaceTracker::track(const QImage &)
{
    return m_state->facesOfNextPicture();
}

FaceTrackerFactory ScriptedFaceTracker::factory(std::shared_ptr<ScriptedCamera> state)
{
    // The copied pointer keeps the state alive as long as the factory, and each tracker it makes
    // draws on the same face queue.
    return [state] { return std::make_unique<ScriptedFaceTracker>(state); };
}
