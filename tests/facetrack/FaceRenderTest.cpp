/*
 * Paints what the panel's renderer holds and checks single pixels of it, together with the
 * recordings and log lines that the same frames leave behind. A typical test scripts the camera,
 * makes the panel, presses a button, waits until the frames are drawn and then grabs a picture.
 * The grab goes through a second view joined to the panel's own renderer, so a test can choose any
 * size without laying out the panel. Parameterised fixtures repeat this for view sizes, landmark
 * counts and refusals.
 */
#include "PanelFixture.h"

#include "facetrack/RenderBaseQt.h"
#include "facetrack/VMXManager.h"
#include "facetrack/VedioShower.h"

#include <QImage>
#include <QTest>
#include <QToolButton>

namespace {

// Both colours are compared exactly, so they have to stay equal to what the renderer draws and to
// the style sheet set in grabView().
const QColor kRectColour(0, 160, 230);
const QColor kBackground(54, 55, 63);

// True when some pixel of `area` has exactly `colour`.
bool hasColour(const QImage &image, const QRect &area, const QColor &colour)
{
    // Cutting to the image keeps pixelColor() within range; an area wholly outside leaves nothing
    // to scan and gives false.
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Where the "*" of a landmark mark lies: above its baseline, right of its x.
QRect markArea(int x, int baseline)
{
    // For x 150 and baseline 153 this covers columns 149 to 162 and rows 139 to 153, which leaves
    // some slack for how the font places the star.
    return QRect(x - 1, baseline - 14, 14, 15);
}

class FaceRenderTest : public PanelFixture
{
protected:
    // A view of the panel's renderer at a size of the test's choosing.
    QImage grabView(const QSize &size)
    {
        m_view.setRender(renderer());
        m_view.setStyleSheet(QStringLiteral("background-color: rgb(54, 55, 63);"));
        m_view.resize(size);
        // grab() paints the widget even though it was never shown. The fixed format drops any
        // alpha, so pixels can be compared as plain colours.
        return m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Records one picture with its faces.
    void startWithFrame(const FaceCameraFrame &frame)
    {
        // The frame is queued before the click, because tracking starts reading the script from
        // then on. The record button starts tracking as well.
        camera->add(FaceCameraSession::FrameResult::Ready, frame);
        makeScriptedPanel();
        button("recBtn")->click();
        // A failed ASSERT leaves this helper only; the calling test still goes on.
        ASSERT_TRUE(waitForFrames(1));
    }

    VedioShower m_view;
};

TEST_F(FaceRenderTest, RectangleAndMarksShowOnTheLiveView)
{
    // The marks are expected at whole pixels with the baseline three lower: (150.7, 150.2) gives
    // 150,153 and (250.2, 150.9) gives 250,153. The point given 100 is white, the one given 0 red.
    TrackedFace tracked = face(QRect(100, 80, 200, 240), {{QPointF(150.7, 150.2), 100}, {QPointF(250.2, 150.9), 0}});
    startWithFrame({ScriptedCamera::picture(QColor(60, 60, 60)), {tracked}});
    const QImage image = grabView(QSize(640, 480));

    // One point near the middle of each side. The right and bottom lines lie at left + width = 300
    // and top + height = 320, not at QRect's right() and bottom(), which are one less; the 5 x 5
    // square allows two pixels either way.
    for (const QPoint &edge : {QPoint(100, 200), QPoint(300, 200), QPoint(200, 80), QPoint(200, 320)})
        EXPECT_TRUE(hasColour(image, QRect(edge - QPoint(2, 2), QSize(5, 5)), kRectColour))
            << edge.x() << "," << edge.y();
    // A patch well inside the box shows that the rectangle is an outline and not filled.
    EXPECT_FALSE(hasColour(image, QRect(200, 200, 20, 20), kRectColour));

    EXPECT_TRUE(hasColour(image, markArea(150, 153), Qt::white));
    EXPECT_FALSE(hasColour(image, markArea(150, 153), Qt::red));
    EXPECT_TRUE(hasColour(image, markArea(250, 153), Qt::red));
    EXPECT_FALSE(hasColour(image, markArea(250, 153), Qt::white));

    ASSERT_EQ(recordings().size(), 1);
    // The point given 0 keeps its three fields but leaves them empty, so the columns of the points
    // after it would not shift.
    EXPECT_EQ(readRecording(recordings()[0]), "150,153,0,,,,\r\n");
}

// How many pixels of `colour` lie on the line from `from`, `length` pixels long in `step`'s
// direction.
int runOf(const QImage &image, QPoint from, const QPoint &step, int length, const QColor &colour)
{
    int count = 0;
    // Points off the image count as no match, and the check comes before pixelColor() so that it
    // is never asked for one. Matches need not be adjacent.
    for (int i = 0; i < length; ++i, from += step)
        count += image.rect().contains(from) && image.pixelColor(from) == colour;
    return count;
}

class DockedViewTest : public FaceRenderTest, public ::testing::WithParamInterface<QSize>
{
};

// The docked panel shows the picture at half its size or less; the rectangle's lines stay two
// pixels wide on the screen however far the picture is scaled down.
TEST_P(DockedViewTest, RectangleKeepsItsWidthOnTheScreen)
{
    const QRect box(100, 80, 200, 240);
    startWithFrame({ScriptedCamera::picture(QColor(60, 60, 60)), {face(box, {})}});
    const QSize view = GetParam();
    const QImage image = grabView(view);
    // The same fit the view is expected to make. A view of 348 x 400 gives the smaller of 0.54375
    // and 0.8333, so the picture is 348 x 261 and starts 69.5 pixels down; the box's left side, x
    // 100, lands near 54.4.
    const double scale = std::min(view.width() / 640.0, view.height() / 480.0);
    const QPointF offset((view.width() - 640 * scale) / 2, (view.height() - 480 * scale) / 2);
    const auto onView = [&](double x, double y) { return (QPointF(x, y) * scale + offset).toPoint(); };
    // Across each side, at points along it, from a few pixels outside to a few inside.
    for (double along = 0.1; along < 0.95; along += 0.1) {
        const double x = box.left() + along * box.width();
        const double y = box.top() + along * box.height();
        const struct
        {
            QPoint at;
            QPoint across;
        } sides[] = {{onView(box.left(), y), QPoint(1, 0)},
                     {onView(box.left() + box.width(), y), QPoint(1, 0)},
                     {onView(x, box.top()), QPoint(0, 1)},
                     {onView(x, box.top() + box.height()), QPoint(0, 1)}};
        for (const auto &side : sides) {
            // Nine pixels, four on either side of the expected line, so a line that is rounded to
            // a neighbouring pixel is still crossed in full.
            EXPECT_GE(runOf(image, side.at - 4 * side.across, side.across, 9, kRectColour), 2)
                << "at " << side.at.x() << "," << side.at.y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Render, DockedViewTest,
                         ::testing::Values(QSize(640, 480), QSize(348, 400), QSize(320, 240), QSize(240, 180),
                                           QSize(160, 120)),
                         [](const auto &info) {
                             // A test's name may hold only letters, digits and underscores, hence
                             // a form such as 348x400.
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST_F(FaceRenderTest, PanelsOwnViewShowsThePicture)
{
    // The face's box runs along the picture's border, which leaves the picture's own colour free
    // inside it.
    startWithFrame({ScriptedCamera::picture(QColor(60, 60, 60)), {face(QRect(0, 0, 640, 480), {})}});
    panel->show();
    const QImage image = liveView()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(hasColour(image, image.rect(), QColor(60, 60, 60)));
}

// One count of landmarks and whether a face with that many gets its marks and its line; the
// rectangle is expected either way.
struct LandmarkLimitCase
{
    int landmarks;
    bool drawnAndRecorded;
};

class LandmarkLimitTest : public FaceRenderTest, public ::testing::WithParamInterface<LandmarkLimitCase>
{
};

TEST_P(LandmarkLimitTest, FacesBeyondTheBufferShowTheirRectangleOnly)
{
    startWithFrame({ScriptedCamera::picture(QColor(60, 60, 60)),
                    {face(QRect(50, 50, 500, 300), landmarkRow(GetParam().landmarks))}});
    const QImage image = grabView(QSize(640, 480));
    EXPECT_TRUE(hasColour(image, QRect(48, 48, 5, 100), kRectColour));
    // The row's first landmark is at (100, 200), so its mark stands on baseline 203.
    EXPECT_EQ(hasColour(image, markArea(100, 203), Qt::white), GetParam().drawnAndRecorded);
    // A face over the limit does not even create a recording file.
    EXPECT_EQ(recordings().size(), GetParam().drawnAndRecorded ? 1 : 0);
}

// The limit itself still works; one more is the first count that does not.
INSTANTIATE_TEST_SUITE_P(Render, LandmarkLimitTest,
                         ::testing::Values(LandmarkLimitCase{RenderBaseQt::kMaxLandmarks, true},
                                           LandmarkLimitCase{RenderBaseQt::kMaxLandmarks + 1, false}));

TEST_F(FaceRenderTest, TwoFacesInOneFrameMakeTwoLines)
{
    startWithFrame({ScriptedCamera::picture(Qt::gray),
                    {face(QRect(10, 10, 50, 50), landmarkRow(1)), face(QRect(300, 10, 50, 50), landmarkRow(2))}});
    ASSERT_EQ(recordings().size(), 1);
    // Each face ends its own line, and the lines follow the order of the faces in the frame. Their
    // lengths differ, one landmark against two, so a swap would show.
    EXPECT_EQ(readRecording(recordings()[0]), "100,203,0,\r\n100,203,0,110,203,0,\r\n");
}

TEST_F(FaceRenderTest, FaceWithOnlyGuessedPointsCreatesTheFileButWritesNoLine)
{
    // With all four points given 0 there is no line of empty fields, unlike a face that has at
    // least one other point.
    startWithFrame({ScriptedCamera::picture(Qt::gray), {face(QRect(10, 10, 50, 50), landmarkRow(4, 0))}});
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_TRUE(readRecording(recordings()[0]).isEmpty());
}

TEST_F(FaceRenderTest, NothingIsPaintedBeforeTheFirstPicture)
{
    // Nothing is started here, so the renderer has no picture and the middle of the view keeps the
    // style sheet's colour.
    makeScriptedPanel();
    const QImage image = grabView(QSize(320, 240));
    EXPECT_EQ(image.pixelColor(160, 120), kBackground);
}

struct FitCase
{
    QSize view;
    QRect picture; // where the 640 x 480 picture lands
};

class FitTest : public FaceRenderTest, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(FitTest, PictureKeepsItsAspectAndIsCentred)
{
    startWithFrame({ScriptedCamera::picture(QColor(0, 200, 0)), {}});
    const QImage image = grabView(GetParam().view);
    const QRect inside = GetParam().picture;
    // The corners of the expected area are its outermost pixels, so a picture that is a pixel too
    // small or shifted fails here.
    for (const QPoint &p : {inside.topLeft(), inside.bottomRight(), inside.center()})
        EXPECT_EQ(image.pixelColor(p), QColor(0, 200, 0)) << p.x() << "," << p.y();
    const QRect outside = QRect(QPoint(0, 0), GetParam().view).adjusted(0, 0, -1, -1);
    for (const QPoint &p : {outside.topLeft(), outside.bottomRight()}) {
        // When the picture fills the view, as at 640 x 480, these points lie within it and there
        // is no border to check.
        if (!inside.contains(p)) {
            EXPECT_EQ(image.pixelColor(p), kBackground) << p.x() << "," << p.y();
        }
    }
}

// Equal shape, bars at the sides, bars above and below, and both kinds again with scaling. For
// 1000 x 300 the height decides: the scale is 0.625, the picture 400 x 300, and 600 spare columns
// put it at x 300.
INSTANTIATE_TEST_SUITE_P(Render, FitTest,
                         ::testing::Values(FitCase{QSize(640, 480), QRect(0, 0, 640, 480)},
                                           FitCase{QSize(800, 480), QRect(80, 0, 640, 480)},
                                           FitCase{QSize(640, 600), QRect(0, 60, 640, 480)},
                                           FitCase{QSize(320, 480), QRect(0, 120, 320, 240)},
                                           FitCase{QSize(1000, 300), QRect(300, 0, 400, 300)}));

TEST_F(FaceRenderTest, ResizingNeverBlursThePictureForGood)
{
    QImage checks(640, 480, QImage::Format_RGB32);
    // Neighbouring pixels are black and white by turns, so any averaging leaves a grey that
    // matches neither.
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    startWithFrame({checks, {}});

    // The tiny view comes first: if its scaled-down picture replaced the stored one, the full-size
    // grab after it could not show the single pixels again.
    grabView(QSize(64, 48));
    const QImage image = grabView(QSize(640, 480));
    for (const QPoint &p : {QPoint(10, 10), QPoint(11, 10), QPoint(321, 240), QPoint(322, 240)})
        EXPECT_EQ(image.pixel(p), checks.pixel(p)) << p.x() << "," << p.y();
}

TEST_F(FaceRenderTest, StartingTwiceChangesNothing)
{
    LogCapture log;
    makeScriptedPanel();
    button("startBtn")->click();
    // Called directly because a second click on the button would stop tracking. A repeated start
    // counts as a success, but must not open the camera again.
    EXPECT_TRUE(panel->findChild<VMXManager *>()->onStarTrackFace());
    EXPECT_TRUE(log.contains(QStringLiteral("dataTrackTimer is running!")));
    EXPECT_EQ(camera->opened, 1);
    EXPECT_TRUE(isTracking());
}

TEST_F(FaceRenderTest, LostCameraEndsTrackingAndKeepsTheLastPicture)
{
    LogCapture log;
    camera->add(FaceCameraSession::FrameResult::Ready,
                {ScriptedCamera::picture(QColor(60, 60, 60)), {face(QRect(100, 80, 200, 240), {})}});
    camera->add(FaceCameraSession::FrameResult::Lost);
    makeScriptedPanel();
    button("startBtn")->click();
    // The loss arrives on a later tick than the picture, so the event loop has to run until
    // tracking ends by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isTracking(); }, 5000));

    EXPECT_EQ(renderer()->framesDrawn(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("update Camera Frame fail!")));
    EXPECT_TRUE(renderer()->notice().contains(QStringLiteral("摄像头停止了")));
    EXPECT_FALSE(isTracking());
    EXPECT_EQ(camera->closed, 1);
    // The button stays down although nothing runs any more, which is why starting again takes two
    // clicks below.
    EXPECT_TRUE(button("startBtn")->isChecked());
    EXPECT_TRUE(liveView()->isRepainting());
    EXPECT_TRUE(hasColour(grabView(QSize(640, 480)), QRect(98, 198, 5, 5), kRectColour));

    // This click only releases the button and clears the notice; the next one opens the camera for
    // the second time.
    button("startBtn")->click();
    EXPECT_TRUE(renderer()->notice().isEmpty());
    button("startBtn")->click();
    EXPECT_EQ(camera->opened, 2);
    EXPECT_TRUE(isTracking());
}

// In each case one of the two texts is set and the other is empty; the test tells from openError
// which kind of refusal it has.
struct RefusalCase
{
    const char *name;
    QString openError;
    QString trackerNotReady;
};

class RefusalTest : public FaceRenderTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// A camera that cannot be opened springs the buttons back; a tracker that cannot start ends the
// run; either way the live view says why, in the picture's place.
TEST_P(RefusalTest, LiveViewSaysWhyNothingTracks)
{
    camera->openError = GetParam().openError;
    camera->trackerNotReady = GetParam().trackerNotReady;
    // Pictures would be there for the taking, so a count of no drawn frames comes from the refusal
    // and not from an empty script.
    camera->steadyFrame = FaceCameraFrame{ScriptedCamera::picture(Qt::gray), {}};
    makeScriptedPanel();
    button("recBtn")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isTracking(); }, 5000));
    const QString why = GetParam().openError.isEmpty() ? GetParam().trackerNotReady : GetParam().openError;
    EXPECT_EQ(renderer()->notice(), why);
    EXPECT_EQ(renderer()->framesDrawn(), 0);
    // A camera that does not open springs the buttons back; a run that ends leaves them.
    EXPECT_EQ(button("startBtn")->isChecked(), GetParam().openError.isEmpty());
    EXPECT_TRUE(recordings().isEmpty());
    const QImage view = grabView(QSize(640, 480));
    // The notice is looked for by its text colour alone, since the shapes of the letters depend on
    // the font.
    EXPECT_TRUE(hasColour(view, view.rect(), QColor(230, 230, 230)));
}

INSTANTIATE_TEST_SUITE_P(
    Render, RefusalTest,
    ::testing::Values(RefusalCase{"CameraBusy", QStringLiteral("无法打开摄像头“Scripted Camera”：设备忙"), {}},
                      RefusalCase{"NoModel", {}, QStringLiteral("找不到人脸特征点模型")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FaceRenderTest, LateFrameKeepsTrackingAndThePicture)
{
    camera->add(FaceCameraSession::FrameResult::Ready, {ScriptedCamera::picture(QColor(0, 200, 0)), {}});
    camera->add(FaceCameraSession::FrameResult::NotYet);
    makeScriptedPanel();
    button("startBtn")->click();
    ASSERT_TRUE(waitForFrames(1));
    // Three more intervals give the timer time to meet the NotYet result, which, unlike Lost, must
    // neither end the run nor clear the picture.
    QTest::qWait(3 * RenderBaseQt::kFrameIntervalMs);
    EXPECT_TRUE(isTracking());
    EXPECT_EQ(grabView(QSize(640, 480)).pixelColor(320, 240), QColor(0, 200, 0));
}

TEST_F(FaceRenderTest, AlertsAndPoseGoToTheDebugLog)
{
    LogCapture log;
    TrackedFace tracked = face(QRect(10, 10, 50, 50), landmarkRow(1));
    // Three different numbers, so that a mix-up shows: the pose is given as yaw, pitch, roll and
    // logged as pitch, roll, yaw.
    tracked.pose = FacePose{3, 1, 2};
    startWithFrame({ScriptedCamera::picture(Qt::gray), {tracked}});
    EXPECT_TRUE(log.contains(QStringLiteral("OnFiredAlert 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("pitch:1 roll:2 yaw:3")));
}

} // namespace
