/*
 * Carries camera pictures through the tracker, one result at a time. The loop waits until the
 * result slot is empty, gets a picture, tracks it and fills the slot; takeFrame empties the slot
 * and wakes the loop. One mutex guards the slot, the end reason and the stop flag, but isn't held
 * during the camera wait or the tracking.
 */
#include "FaceTrackingWorker.h"

#include "facetrack/camera/FaceAlertHandler.h"
#include "facetrack/camera/FaceCameraSession.h"
#include "facetrack/tracker/FaceTracker.h"

#include <QCoreApplication>

FaceTrackingWorker::FaceTrackingWorker(std::unique_ptr<FaceCameraSession> session, FaceTracker &tracker,
                                       FaceAlertHandler &alerts)
    : m_session(std::move(session)), m_tracker(tracker), m_alerts(alerts), m_thread([this] { run(); })
{
}

FaceTrackingWorker::~FaceTrackingWorker()
{
    {
        // Set under the mutex, so that the loop can't test the flag and then sleep through the
        // wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_taken.notify_all();
    m_thread.join();
}

std::optional<FaceCameraFrame> FaceTrackingWorker::takeFrame()
{
    std::optional<FaceCameraFrame> frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frame.swap(m_ready);
    }
    if (frame)
        m_taken.notify_all();
    return frame;
}

std::optional<QString> FaceTrackingWorker::endReason() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A waiting result hides the reason, so the caller gets the last picture before it learns of
    // the end.
    if (m_ready)
        return std::nullopt;
    return m_endReason;
}

void FaceTrackingWorker::run()
{
    const QString notReady = m_tracker.prepare();
    if (!notReady.isEmpty()) {
        end(notReady);
        return;
    }
    m_tracker.restart();
    bool faceSeen = false;
    while (waitUntilTaken()) {
        FaceCameraFrame frame;
        switch (m_session->acquireFrame(frame.image, kFrameWaitMs)) {
        case FaceCameraSession::FrameResult::NotYet:
            continue;
        case FaceCameraSession::FrameResult::Lost:
            end(QCoreApplication::translate("FaceTrackingWorker", "摄像头停止了：已拔出或被关闭"));
            return;
        case FaceCameraSession::FrameResult::Ready:
            frame.faces = m_tracker.track(frame.image);
            // The alert fires on the change from no face to some: face counts of 0, 1, 1, 0, 1
            // fire it twice.
            if (!frame.faces.empty() && !faceSeen)
                m_alerts.onFiredAlert(FaceAlertHandler::NewFaceDetected);
            faceSeen = !frame.faces.empty();
            publish(std::move(frame));
            break;
        }
    }
}

bool FaceTrackingWorker::waitUntilTaken()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken.wait(lock, [this] { return m_stopping || !m_ready; });
    return !m_stopping;
}

void FaceTrackingWorker::publish(FaceCameraFrame frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready = std::move(frame);
}

void FaceTrackingWorker::end(const QString &reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endReason = reason;
}
