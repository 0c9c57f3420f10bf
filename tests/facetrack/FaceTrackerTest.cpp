// dlib's tracker on the synthetic camera's pictures, where the face's true box and pose are
// known. These tests read the landmark model of libdlib-data (REQUIRE_LANDMARK_MODEL).
#include "DistantFaces.h"
#include "LandmarkModel.h"
#include "PanelFixture.h"

#include "facetrack/RenderBaseQt.h"
#include "facetrack/camera/SyntheticFaceCamera.h"
#include "facetrack/camera/SyntheticFaceSession.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

// One tracker for the whole suite: its model takes a second or two to load.
class FaceTrackerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QFileInfo(DlibFaceTracker::modelPathFromEnvironment()).isFile()) {
            s_tracker = new DlibFaceTracker(DlibFaceTracker::modelPathFromEnvironment());
            s_notReady = s_tracker->prepare();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tracker;
        s_tracker = nullptr;
    }
    void SetUp() override
    {
        REQUIRE_LANDMARK_MODEL();
        ASSERT_TRUE(s_notReady.isEmpty()) << s_notReady.toStdString();
        s_tracker->restart();
    }

    static double overlap(const QRect &a, const QRect &b)
    {
        const QRect both = a & b;
        const double shared = double(both.width()) * both.height();
        return shared / (double(a.width()) * a.height() + double(b.width()) * b.height() - shared);
    }

    static DlibFaceTracker *s_tracker;
    static QString s_notReady;
};

DlibFaceTracker *FaceTrackerTest::s_tracker = nullptr;
QString FaceTrackerTest::s_notReady;

// Pictures across the synthetic face's whole turn (yaw within ±25 degrees, pitch ±10, roll ±8),
// each searched afresh.
TEST_F(FaceTrackerTest, FindsTheFaceAndItsLandmarksAcrossHeadTurns)
{
    for (int frame = 0; frame < 1050; frame += 35) {
        s_tracker->restart();
        const std::vector<TrackedFace> faces = s_tracker->track(SyntheticFaceSession::pictureAt(frame));
        ASSERT_EQ(faces.size(), 1u) << frame;
        const TrackedFace &found = faces[0];
        const TrackedFace truth = SyntheticFaceSession::truthAt(frame);
        ASSERT_TRUE(found.boundingRect && found.landmarks && found.pose) << frame;
        EXPECT_GT(overlap(*found.boundingRect, *truth.boundingRect), 0.5) << frame;
        ASSERT_EQ(found.landmarks->size(), size_t(DlibFaceTracker::kLandmarkCount));
        for (const CameraLandmark &landmark : *found.landmarks) {
            EXPECT_TRUE(truth.boundingRect->adjusted(-4, -4, 4, 4).contains(landmark.image.toPoint())) << frame;
            EXPECT_NE(landmark.confidence, 0);
        }
        // The drawn face is flat: its turn shows, its size less so.
        if (std::abs(truth.pose->yaw) > 20) {
            EXPECT_GT(found.pose->yaw * truth.pose->yaw, 0) << frame << ": yaw " << found.pose->yaw;
        }
        EXPECT_NEAR(found.pose->roll, truth.pose->roll, 6) << frame;
    }
}

TEST_F(FaceTrackerTest, FollowsTheFaceFromPictureToPicture)
{
    int searched = 0;
    for (int frame = 300; frame < 400; ++frame) {
        const std::vector<TrackedFace> faces = s_tracker->track(SyntheticFaceSession::pictureAt(frame));
        ASSERT_EQ(faces.size(), 1u) << frame;
        EXPECT_EQ(faces[0].userId, 1) << frame; // found once, never lost
        const QRect truth = *SyntheticFaceSession::truthAt(frame).boundingRect;
        EXPECT_GT(overlap(*faces[0].boundingRect, truth), 0.5) << frame;
        ++searched;
    }
    EXPECT_EQ(searched, 100);
}

class DistantFaceTest : public FaceTrackerTest, public ::testing::WithParamInterface<int>
{
};

// A performer a few metres from a webcam: a face too small for the quick search of the shrunk
// picture is found on the picture at its own size, or scaled up.
TEST_P(DistantFaceTest, FindsTheFaceOnTheWholePicture)
{
    const DistantFaces::Face face{QPoint(300, 200), GetParam()};
    const QRect truth = DistantFaces::box(face);
    const std::vector<TrackedFace> faces = s_tracker->track(DistantFaces::picture({face}));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(overlap(*faces[0].boundingRect, truth), 0.5);
    const int slack = GetParam() / 10;
    for (const CameraLandmark &landmark : *faces[0].landmarks)
        EXPECT_TRUE(truth.adjusted(-slack, -slack, slack, slack).contains(landmark.image.toPoint()));
    EXPECT_EQ(s_tracker->facesFound(), 1);
}

INSTANTIATE_TEST_SUITE_P(FaceWidths, DistantFaceTest, ::testing::Values(44, 60, 75, 95, 130));

TEST_F(FaceTrackerTest, FollowsADistantFaceFromPictureToPicture)
{
    // Long enough for two quick searches of the whole picture, which never see this face.
    for (int i = 0; i < 20; ++i) {
        const DistantFaces::Face face{QPoint(200 + 2 * i, 180 + i), 60, 300 + 2 * i};
        const std::vector<TrackedFace> faces = s_tracker->track(DistantFaces::picture({face}));
        ASSERT_EQ(faces.size(), 1u) << i;
        EXPECT_EQ(faces[0].userId, 1) << i;
        EXPECT_GT(overlap(*faces[0].boundingRect, DistantFaces::box(face)), 0.5) << i;
    }
}

// While nobody is in view the finer searches run on one picture in kFinerSearchEvery, so the
// live picture keeps its pace; a performer who then walks in at a distance is found within that
// many pictures, and found at once when the view had been empty only since the last restart.
TEST_F(FaceTrackerTest, ADistantFaceComingIntoAnEmptyViewIsFoundWithinTheFinerSearchesPeriod)
{
    QImage wall(640, 480, QImage::Format_RGB32);
    wall.fill(QColor(40, 44, 52));
    const DistantFaces::Face face{QPoint(300, 200), 60};
    const QImage distant = DistantFaces::picture({face});
    EXPECT_TRUE(s_tracker->track(wall).empty());
    int pictures = 1;
    while (s_tracker->track(distant).empty() && pictures <= DlibFaceTracker::kFinerSearchEvery)
        ++pictures;
    EXPECT_EQ(pictures, DlibFaceTracker::kFinerSearchEvery);

    s_tracker->restart();
    EXPECT_EQ(s_tracker->track(distant).size(), 1u);
}

TEST_F(FaceTrackerTest, CountsEveryFaceAndKeepsTheLargest)
{
    const std::vector<DistantFaces::Face> group = DistantFaces::group();
    const std::vector<TrackedFace> faces = s_tracker->track(DistantFaces::picture(group));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(overlap(*faces[0].boundingRect, DistantFaces::box(group[DistantFaces::kLargestInGroup])), 0.5);
    EXPECT_EQ(s_tracker->facesFound(), 6);
}

TEST_F(FaceTrackerTest, NoFaceOnAPictureWithoutOne)
{
    QImage wall(640, 480, QImage::Format_RGB32);
    wall.fill(QColor(40, 44, 52));
    EXPECT_TRUE(s_tracker->track(wall).empty());
    // Lost, the face is searched for anew and found again with a new user id.
    const std::vector<TrackedFace> back = s_tracker->track(SyntheticFaceSession::pictureAt(0));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(s_tracker->track(wall).empty());
    const std::vector<TrackedFace> again = s_tracker->track(SyntheticFaceSession::pictureAt(0));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].userId, back[0].userId + 1);
}

TEST_F(FaceTrackerTest, LandmarksOutsideThePictureAreNotValid)
{
    // The face pushed a little out of the picture on the left.
    const QImage whole = SyntheticFaceSession::pictureAt(0);
    const QRect truth = *SyntheticFaceSession::truthAt(0).boundingRect;
    const int shift = truth.left() + 25;
    QImage cut(whole.size(), QImage::Format_RGB32);
    cut.fill(whole.pixel(0, 0));
    QPainter(&cut).drawImage(-shift, 0, whole);
    s_tracker->restart();
    const std::vector<TrackedFace> faces = s_tracker->track(cut);
    ASSERT_EQ(faces.size(), 1u);
    int outside = 0;
    for (const CameraLandmark &landmark : *faces[0].landmarks) {
        const bool inside = QRect(QPoint(0, 0), cut.size()).contains(landmark.image.toPoint());
        EXPECT_EQ(landmark.confidence != 0, inside);
        outside += !inside;
    }
    EXPECT_GT(outside, 0);
}

class SyntheticPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        REQUIRE_LANDMARK_MODEL();
    }
};

// What a demonstration shows: the synthetic camera through the real tracker, recorded by the
// panel with one line of 68 points per tracked picture.
TEST_F(SyntheticPanelTest, RecordsTheTrackersLandmarks)
{
    makePanel(std::make_unique<SyntheticFaceCamera>(30), DlibFaceTracker::factory());
    button("recBtn")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isTracking(); }, 60000));
    EXPECT_TRUE(renderer()->notice().contains(QStringLiteral("摄像头停止了")));
    ASSERT_EQ(recordings().size(), 1);
    const QList<QByteArray> lines = readRecording(recordings()[0]).split('\n');
    EXPECT_EQ(lines.size(), 31); // and nothing after the last line end
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        EXPECT_EQ(lines[i].count(','), 3 * DlibFaceTracker::kLandmarkCount) << i;
    }
}

TEST(DlibFaceTracker, MissingModelSaysWhereItComesFrom)
{
    DlibFaceTracker tracker(QStringLiteral("/nonexistent/shape_predictor_68_face_landmarks.dat"));
    const QString why = tracker.prepare();
    EXPECT_TRUE(why.contains(QStringLiteral("/nonexistent/shape_predictor_68_face_landmarks.dat")));
    EXPECT_TRUE(why.contains(QStringLiteral("libdlib-data")));
    EXPECT_TRUE(tracker.track(SyntheticFaceSession::pictureAt(0)).empty());
}

TEST(DlibFaceTracker, DamagedModelSaysSo)
{
    QTemporaryDir dir;
    QFile damaged(dir.filePath(QStringLiteral("model.dat")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, '\x7f'));
    damaged.close();
    DlibFaceTracker tracker(damaged.fileName());
    EXPECT_TRUE(tracker.prepare().contains(QStringLiteral("无法读取")));
}

} // namespace
