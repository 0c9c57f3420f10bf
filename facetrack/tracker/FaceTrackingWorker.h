#pragma once

#include "facetrack/camera/FaceCameraFrame.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class FaceAlertHandler;
class FaceCameraSession;
class FaceTracker;

// Runs one opened camera on a thread of its own: takes each picture, finds the faces on it and
// leaves the result for the GUI thread, which takes it when its frame timer comes round, so the
// GUI never waits for the camera or the tracker. The next picture is taken only once the last
// result was taken: at most one result waits and none is skipped.
class FaceTrackingWorker
{
public:
    // How long one wait for the camera lasts at most; a stop is noticed between waits.
    static constexpr int kFrameWaitMs = 50;

    // `tracker` and `alerts` are lent until the worker is destroyed; alerts are fired on the
    // worker's thread.
    FaceTrackingWorker(std::unique_ptr<FaceCameraSession> session, FaceTracker &tracker, FaceAlertHandler &alerts);
    // Stops the thread and closes the camera.
    ~FaceTrackingWorker();

    FaceTrackingWorker(const FaceTrackingWorker &) = delete;
    FaceTrackingWorker &operator=(const FaceTrackingWorker &) = delete;

    // The picture tracked since the last call, with its faces, if one is ready.
    std::optional<FaceCameraFrame> takeFrame();
    // Why the run ended by itself (the camera was lost, the tracker could not start); nothing
    // while it runs. Results tracked before the end are taken first.
    std::optional<QString> endReason() const;

private:
    void run();
    // False when the worker is being stopped.
    bool waitUntilTaken();
    void publish(FaceCameraFrame frame);
    void end(const QString &reason);

    std::unique_ptr<FaceCameraSession> m_session;
    FaceTracker &m_tracker;
    FaceAlertHandler &m_alerts;

    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    std::optional<FaceCameraFrame> m_ready;
    std::optional<QString> m_endReason;
    bool m_stopping = false;

    std::thread m_thread; // last: starts once everything it uses is there
};
