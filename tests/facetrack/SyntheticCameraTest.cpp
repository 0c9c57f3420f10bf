/*
 * Checks how the environment selects a camera runtime and how the synthetic camera behaves. Its
 * face position and its picture are both functions of a frame number, so the tests can sample
 * arbitrary frames without opening a session. The last test goes through the runtime instead, from
 * listing to opening to the end of the clip.
 */
#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/camera/SyntheticFaceCamera.h"
#include "facetrack/camera/SyntheticFaceSession.h"
#include "facetrack/camera/V4l2FaceCamera.h"

#include <QImage>
#include <QLineF>
#include <gtest/gtest.h>

namespace {

struct EnvironmentCase
{
    const char *value; // nullptr: unset
    bool synthetic;    // else the video capture devices
};

class CameraChoiceTest : public ::testing::TestWithParam<EnvironmentCase>
{
protected:
    // The variable belongs to the whole process, so it must not reach the tests that run
    // afterwards.
    void TearDown() override { qunsetenv("STRIVORA_FACE_CAMERA"); }
};

TEST_P(CameraChoiceTest, EnvironmentChoosesTheCamera)
{
    if (GetParam().value)
        qputenv("STRIVORA_FACE_CAMERA", GetParam().value);
    else
        qunsetenv("STRIVORA_FACE_CAMERA");
    const std::unique_ptr<FaceCameraRuntime> runtime = FaceCameraRuntime::fromEnvironment();
    // Both casts are checked, so a runtime of some third type fails as well. An unrecognised value
    // such as "realsense" has to give the capture devices.
    EXPECT_EQ(dynamic_cast<SyntheticFaceCamera *>(runtime.get()) != nullptr, GetParam().synthetic);
    EXPECT_EQ(dynamic_cast<V4l2FaceCamera *>(runtime.get()) != nullptr, !GetParam().synthetic);
}

INSTANTIATE_TEST_SUITE_P(Synthetic, CameraChoiceTest,
                         ::testing::Values(EnvironmentCase{nullptr, false}, EnvironmentCase{"synthetic", true},
                                           EnvironmentCase{"realsense", false}));

TEST(SyntheticFace, FaceDriftsAndTurnsSlowly)
{
    QPointF previous;
    // The left and right bounds start far outside the picture, so the first frame replaces both.
    // Yaw starts at 0, so passing needs a turn beyond 20 to each side.
    double left = 1e9, right = -1e9, minYaw = 0, maxYaw = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const TrackedFace face = SyntheticFaceSession::truthAt(frame);
        ASSERT_TRUE(face.boundingRect && face.pose);
        const QPointF centre = QRectF(*face.boundingRect).center();
        if (frame > 0) {
            // Frame 0 has no predecessor to measure from. The limit is on the straight-line step
            // in pixels between two consecutive frames.
            EXPECT_LT(QLineF(previous, centre).length(), 3.0) << frame;
        }
        previous = centre;
        left = std::min(left, centre.x());
        right = std::max(right, centre.x());
        minYaw = std::min(minYaw, face.pose->yaw);
        maxYaw = std::max(maxYaw, face.pose->yaw);
    }
    EXPECT_GT(right - left, 150);
    EXPECT_LT(minYaw, -20);
    EXPECT_GT(maxYaw, 20);
}

TEST(SyntheticFace, PictureShowsTheFaceInItsBox)
{
    for (int frame : {0, 75, 150, 225}) {
        const QImage picture = SyntheticFaceSession::pictureAt(frame);
        ASSERT_EQ(picture.size(), QSize(SyntheticFaceSession::kWidth, SyntheticFaceSession::kHeight));
        const QRect box = *SyntheticFaceSession::truthAt(frame).boundingRect;
        // Image rows count downwards, so this point lies an eighth of the box height below its
        // centre.
        const QColor cheek = picture.pixelColor(box.center() + QPoint(0, box.height() / 8));
        EXPECT_GT(cheek.red(), 150) << frame; // skin, not the dark wall
        EXPECT_LT(picture.pixelColor(5, 5).red(), 80) << frame;
    }
}

TEST(SyntheticFace, ClipEndsLikeAnUnpluggedCamera)
{
    SyntheticFaceCamera runtime(2);
    ASSERT_EQ(runtime.cameras().size(), 1u);
    // An id that was not listed opens nothing, even though a camera exists.
    EXPECT_EQ(runtime.open({QStringLiteral("other"), QStringLiteral("other")}).session, nullptr);
    FaceCameraOpening opening = runtime.open(runtime.cameras()[0]);
    ASSERT_NE(opening.session, nullptr);
    QImage image;
    EXPECT_EQ(opening.session->acquireFrame(image, 0), FaceCameraSession::FrameResult::Ready);
    EXPECT_EQ(image, SyntheticFaceSession::pictureAt(0));
    EXPECT_EQ(opening.session->acquireFrame(image, 0), FaceCameraSession::FrameResult::Ready);
    // The clip has two pictures, so the third request reports a lost camera and not a mere NotYet.
    EXPECT_EQ(opening.session->acquireFrame(image, 0), FaceCameraSession::FrameResult::Lost);
}

} // namespace
