/*
 * Runs a FaceTrackingWorker against a scripted camera and tracker that share one ScriptedCamera,
 * and checks what it hands over, why it ends and how fast it stops. The script is filled before
 * start(), which moves the opened session into the worker; the test then polls takeFrame() until
 * endReason() is set. The script's counters show afterwards how often pictures were taken and the
 * session closed.
 */
#include "ScriptedFaceCamera.h"

#include "facetrack/camera/FaceAlertHandler.h"
#include "facetrack/tracker/FaceTrackingWorker.h"

#include <QColor>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class CountingAlerts : public FaceAlertHandler
{
public:
    void onFiredAlert(int alertType) override
    {
        if (alertType == NewFaceDetected)
            ++newFaces;
    }
    // Atomic, so that alerts may be raised on another thread than the one reading the count.
    std::atomic<int> newFaces{0};
};

class FaceTrackingWorkerTest : public ::testing::Test
{
protected:
    // The session moves into the worker, while the tracker and alerts stay in the fixture and so
    // outlive a worker held in a test's local variable.
    std::unique_ptr<FaceTrackingWorker> start()
    {
        FaceCameraOpening opening = ScriptedFaceCamera(camera).open(camera->cameras[0]);
        return std::make_unique<FaceTrackingWorker>(std::move(opening.session), tracker, alerts);
    }

    // Takes results as the GUI thread would until the run ends or five seconds pass.
    std::vector<FaceCameraFrame> takeUntilEnd(FaceTrackingWorker &worker)
    {
        std::vector<FaceCameraFrame> frames;
        // A run that never ends fails at the caller's assertions instead of hanging the suite.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // The end reason is asked for only when no frame came, so a picture still waiting
            // after the run has ended is collected first.
            if (std::optional<FaceCameraFrame> frame = worker.takeFrame())
                frames.push_back(std::move(*frame));
            else if (worker.endReason())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }

    static TrackedFace someFace()
    {
        TrackedFace face;
        face.boundingRect = QRect(10, 10, 20, 20);
        return face;
    }

    // Declared before the tracker, whose initializer copies this pointer: members are initialized
    // in order of declaration.
    std::shared_ptr<ScriptedCamera> camera = std::make_shared<ScriptedCamera>();
    ScriptedFaceTracker tracker{camera};
    CountingAlerts alerts;
};

TEST_F(FaceTrackingWorkerTest, EveryPictureIsHandedOverOnceInOrderThenTheEnd)
{
    const std::vector<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // The fourth picture carries on the third's face, so it must raise no further alert.
    const std::vector<bool> withFace{true, false, true, true};
    for (size_t i = 0; i < colours.size(); ++i) {
        FaceCameraFrame frame{ScriptedCamera::picture(colours[i], 8, 8), {}};
        if (withFace[i])
            frame.faces.push_back(someFace());
        camera->add(FaceCameraSession::FrameResult::Ready, frame);
    }
    // A picture that is not there yet must not end the run; only the loss after it gives the
    // reason checked below.
    camera->add(FaceCameraSession::FrameResult::NotYet);
    camera->add(FaceCameraSession::FrameResult::Lost);
    std::unique_ptr<FaceTrackingWorker> worker = start();

    const std::vector<FaceCameraFrame> frames = takeUntilEnd(*worker);
    ASSERT_EQ(frames.size(), colours.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].image.pixelColor(0, 0), colours[i]) << i;
        EXPECT_EQ(frames[i].faces.size(), withFace[i] ? 1u : 0u) << i;
    }
    ASSERT_TRUE(worker->endReason());
    EXPECT_TRUE(worker->endReason()->contains(QStringLiteral("摄像头停止了")));
    EXPECT_EQ(alerts.newFaces, 2); // the first face, and the one found again after a picture without
    // Loss and destruction together must close the session once, so the count is read when the
    // worker is gone.
    worker.reset();
    EXPECT_EQ(camera->closed, 1);
}

TEST_F(FaceTrackingWorkerTest, TrackerThatCannotStartEndsTheRunWithItsReason)
{
    camera->trackerNotReady = QStringLiteral("no model here");
    // With a picture on offer, zero acquired pictures prove that the worker gave up before asking
    // the camera.
    camera->steadyFrame = FaceCameraFrame{ScriptedCamera::picture(Qt::gray, 8, 8), {}};
    std::unique_ptr<FaceTrackingWorker> worker = start();
    EXPECT_TRUE(takeUntilEnd(*worker).empty());
    EXPECT_EQ(worker->endReason(), QStringLiteral("no model here"));
    EXPECT_EQ(camera->acquired, 0);
}

TEST_F(FaceTrackingWorkerTest, StopsPromptlyWhileTheCameraIsSilentOrAResultWaits)
{
    // The first round has an empty script, the second a steady picture whose result nobody takes.
    // Both share the script, so its counters add up over the rounds.
    for (bool resultWaiting : {false, true}) {
        if (resultWaiting)
            camera->steadyFrame = FaceCameraFrame{ScriptedCamera::picture(Qt::gray, 8, 8), {}};
        std::unique_ptr<FaceTrackingWorker> worker = start();
        // Gives the worker time to get into its wait before it is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto before = std::chrono::steady_clock::now();
        worker.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before,
                  std::chrono::milliseconds(4 * FaceTrackingWorker::kFrameWaitMs));
        EXPECT_LE(camera->acquired, 1); // nothing taken while a result waited
    }
    EXPECT_EQ(camera->closed, 2);
}

} // namespace
