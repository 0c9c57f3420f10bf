#include "PanelFixture.h"

#include "TestPaths.h"
#include "facetrack/camera/SyntheticFaceCamera.h"
#include "facetrack/camera/SyntheticFaceSession.h"

#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

class SyntheticCameraTest : public PanelFixture
{
};

// A two-second clip recorded through the panel gives the same file on every run.
TEST_F(SyntheticCameraTest, RecordingMatchesTheCommittedFile)
{
    makePanel(std::make_unique<SyntheticFaceCamera>(100));
    button("recBtn")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isTracking(); }, 20000));
    ASSERT_EQ(recordings().size(), 1);

    QFile fixture(testpaths::sourceDir() + QStringLiteral("/tests/facetrack/fixtures/synthetic_face_100.csv"));
    const QByteArray recorded = readRecording(recordings()[0]);
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(recorded.count("\r\n"), 100);
    EXPECT_TRUE(recorded.contains(",,,")); // the face turns far enough to lose its far jaw line
    EXPECT_TRUE(recorded == fixture.readAll());
}

struct EnvironmentCase
{
    const char *value; // nullptr: unset
    int cameras;
};

class CameraChoiceTest : public PanelFixture, public ::testing::WithParamInterface<EnvironmentCase>
{
protected:
    void TearDown() override
    {
        qunsetenv("STRIVORA_FACE_CAMERA");
        PanelFixture::TearDown();
    }
};

TEST_P(CameraChoiceTest, EnvironmentChoosesTheCamera)
{
    if (GetParam().value)
        qputenv("STRIVORA_FACE_CAMERA", GetParam().value);
    else
        qunsetenv("STRIVORA_FACE_CAMERA");
    panel = std::make_unique<FaceTrackDlg>();
    const auto *list = panel->findChild<QComboBox *>(QStringLiteral("DeviceList"));
    ASSERT_EQ(list->count(), GetParam().cameras);
    if (GetParam().cameras) {
        EXPECT_EQ(list->itemText(0), "Synthetic Face Camera");
    }
}

INSTANTIATE_TEST_SUITE_P(Synthetic, CameraChoiceTest,
                         ::testing::Values(EnvironmentCase{nullptr, 0}, EnvironmentCase{"synthetic", 1},
                                           EnvironmentCase{"realsense", 0}));

TEST(SyntheticFace, LandmarksFollowTheFaceSlowly)
{
    QPointF previous;
    double left = 1e9, right = -1e9;
    int guessed = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const TrackedFace face = SyntheticFaceSession::faceAt(frame);
        ASSERT_TRUE(face.boundingRect && face.landmarks && face.pose);
        ASSERT_EQ(face.landmarks->size(), size_t(SyntheticFaceSession::kLandmarkCount));
        QPointF centre;
        for (const CameraLandmark &landmark : *face.landmarks) {
            EXPECT_TRUE(face.boundingRect->contains(landmark.image.toPoint()));
            centre += landmark.image / double(face.landmarks->size());
            guessed += landmark.confidence == 0;
        }
        if (frame > 0) {
            EXPECT_LT(QLineF(previous, centre).length(), 3.0) << frame;
        }
        previous = centre;
        left = std::min(left, centre.x());
        right = std::max(right, centre.x());
    }
    EXPECT_GT(right - left, 150);
    EXPECT_GT(guessed, 0);
}

TEST(SyntheticFace, PictureShowsTheFaceUnderItsLandmarks)
{
    SyntheticFaceSession session(0);
    FaceCameraFrame frame;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(session.acquireFrame(frame, 0), FaceCameraSession::FrameResult::Ready);
    ASSERT_EQ(frame.image.size(), QSize(SyntheticFaceSession::kWidth, SyntheticFaceSession::kHeight));
    const auto &landmarks = *frame.faces.at(0).landmarks;
    const QColor pupil = frame.image.pixelColor(landmarks[39].image.toPoint());
    const QColor noseBridge = frame.image.pixelColor(landmarks[50].image.toPoint());
    const QColor corner = frame.image.pixelColor(5, 5);
    EXPECT_LT(pupil.lightness(), 60);
    EXPECT_GT(noseBridge.red(), 150); // skin, not the dark wall
    EXPECT_LT(corner.red(), 80);
}

TEST(SyntheticFace, ClipEndsLikeAnUnpluggedCamera)
{
    SyntheticFaceCamera runtime(2);
    ASSERT_EQ(runtime.cameras().size(), 1u);
    EXPECT_EQ(runtime.open({QStringLiteral("other"), QStringLiteral("other")}), nullptr);
    auto session = runtime.open(runtime.cameras()[0]);
    ASSERT_NE(session, nullptr);
    FaceCameraFrame frame;
    EXPECT_EQ(session->acquireFrame(frame, 0), FaceCameraSession::FrameResult::Ready);
    EXPECT_EQ(session->acquireFrame(frame, 0), FaceCameraSession::FrameResult::Ready);
    EXPECT_EQ(session->acquireFrame(frame, 0), FaceCameraSession::FrameResult::Lost);
}

} // namespace
