/*
 * Feeds made-up suits, actors and solved frames into the plot areas of a dock and checks titles,
 * curve points, time windows, redraws and connections. A dropped record selects a source and
 * starts the dock. Segments and joints then take a point from each algCalcPos signal of their
 * actor, while sensor nodes are read on the area's own timer. Each accepted sample goes out
 * through NewAnglePostition as three angles and three position values and adds a point to the
 * curves. Tests that depend on time call manualClock() and set nowMs themselves; the others run on
 * the real clock.
 */
#include "PlotFixture.h"

#include "actor/solver/BoneRecords.h"

#include <QQuaternion>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// One drop and the title it must produce. The name is UTF-8, so the cases can hold Chinese text.
struct TitleCase
{
    SelItem::Kind kind;
    uint8_t row;
    const char *name;
    const char *title;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TitleCase. A failed case is then reported by its title and not as raw bytes.
void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << c.title;
}

class PlotTitle : public PlotFixture, public ::testing::WithParamInterface<TitleCase>
{
};

// No suit or actor is added to the sources here, so the title must come from the dropped record
// alone, and the dock must start even though nothing can deliver samples.
TEST_P(PlotTitle, ADropNamesTheActorAndTheSourceAndStartsTheDock)
{
    for (int i = 0; i < PlotShowerDock::AreaCount; ++i)
        EXPECT_EQ(title(dock.plotArea(i)), QStringLiteral("NoActor/NoSource"));
    EXPECT_FALSE(dock.isRunning());

    const TitleCase &c = GetParam();
    drop(area0, SelItem::make(c.kind, c.row, 7, QString::fromUtf8(c.name)));
    EXPECT_EQ(title(area0), QString::fromUtf8(c.title));
    EXPECT_EQ(int32_t(area0->selection().kind), c.kind);
    EXPECT_TRUE(dock.isRunning());
    EXPECT_EQ(area0->plotWidget()->graphCount(), 3);
}

// The cases include the last valid row of each kind: 16 for nodes, 22 for segments and 21 for
// joints. The name before the slash is copied from the record, and the part after it is looked up
// by kind and row.
INSTANTIATE_TEST_SUITE_P(
    NodesSegmentsJoints, PlotTitle,
    ::testing::Values(TitleCase{SelItem::SensorNode, 0, "Actor1(Live)", "Actor1(Live)/胯"},
                      TitleCase{SelItem::SensorNode, 4, "Actor1(Live)", "Actor1(Live)/左上臂"},
                      TitleCase{SelItem::SensorNode, 16, "Actor1(Live)", "Actor1(Live)/右脚"},
                      TitleCase{SelItem::SkeletonSegment, 0, "Actor2(Live)", "Actor2(Live)/Pelvis"},
                      TitleCase{SelItem::SkeletonSegment, 22, "Actor2(Live)", "Actor2(Live)/LeftToe"},
                      TitleCase{SelItem::Joint, 19, "演员", "演员/LeftKnee"},
                      TitleCase{SelItem::Joint, 21, "", "/LeftBallFoot"}));

// Gives every segment its own x position, 0.1 times its index, so that a sample taken from the
// wrong segment shows up in the position.
std::vector<boneOutput> solvedFrame()
{
    std::vector<boneOutput> pos = makeSolverOutputs();
    for (std::size_t i = 0; i < pos.size(); ++i)
        pos[i].position = {0.1f * float(i), 1.0f, -2.0f};
    return pos;
}

// Compares with Qt's Euler angles in degrees, in the order x, y, z. The size check is an ASSERT so
// that a short vector ends the helper before it is indexed; the calling test still goes on.
void expectAngles(const std::vector<float> &angles, const QQuaternion &q)
{
    const QVector3D expected = q.toEulerAngles();
    ASSERT_EQ(angles.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(angles[std::size_t(i)], expected[i], 1e-3) << "angle " << i;
}

using PlotArea = PlotFixture;

// Joint row 0 is made from segments 0 and 1. Their rotations are quarter turns about x and y,
// scalar first: (h, h, 0, 0) times (h, 0, h, 0) is h² in every component, so 0.5 each. The reverse
// order would give -0.5 for z, so the test also fixes the order of the factors.
TEST_F(PlotArea, AJointShowsTheProductOfItsTwoSegmentRotations)
{
    ActorModelCallback &actor = sources.addActor(3);
    drop(area0, SelItem::make(SelItem::Joint, 0, 3, QStringLiteral("Actor1(Live)")));
    QSignalSpy samples(area0, &PlotAreaMgr::NewAnglePostition);

    std::vector<boneOutput> pos = solvedFrame();
    const float h = std::sqrt(0.5f);
    pos[0].rotationA = {h, h, 0.0f, 0.0f};
    pos[1].rotationA = {h, 0.0f, h, 0.0f};
    // A joint sample also prints its product quaternion to stdout. The text is searched for and
    // not compared whole, so other output during the signal does no harm.
    testing::internal::CaptureStdout();
    emit actor.algCalcPos(pos);
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("0.500000 0.500000 0.500000 0.500000\r\n"),
              std::string::npos);

    ASSERT_EQ(samples.count(), 1);
    expectAngles(samples[0][0].value<std::vector<float>>(), QQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(samples[0][1].value<std::vector<float>>(), std::vector<float>(3, 0.0f)) << "a joint has no position";
    const QVector3D expected = QQuaternion(0.5f, 0.5f, 0.5f, 0.5f).toEulerAngles();
    // Each graph carries one angle: graph 0 the x angle, graph 1 y and graph 2 z.
    for (int graph = 0; graph < 3; ++graph) {
        ASSERT_EQ(points(area0, graph), 1);
        EXPECT_NEAR(area0->plotWidget()->graph(graph)->data()->constBegin()->value, expected[graph], 1e-3);
    }
}

TEST_F(PlotArea, ASegmentShowsItsRotationAndPosition)
{
    ActorModelCallback &actor = sources.addActor(3);
    drop(area0, SelItem::make(SelItem::SkeletonSegment, 9, 3, QStringLiteral("Actor1(Live)")));
    QSignalSpy samples(area0, &PlotAreaMgr::NewAnglePostition);

    std::vector<boneOutput> pos = solvedFrame();
    pos[9].rotationA = {0.8f, 0.6f, 0.0f, 0.0f};
    // Written out again because the position is compared exactly below, and 0.1f * 9 need not
    // round to the same float as 0.9f.
    pos[9].position = {0.9f, 1.0f, -2.0f};
    emit actor.algCalcPos(pos);

    ASSERT_EQ(samples.count(), 1);
    expectAngles(samples[0][0].value<std::vector<float>>(), QQuaternion(0.8f, 0.6f, 0.0f, 0.0f));
    EXPECT_EQ(samples[0][1].value<std::vector<float>>(), (std::vector<float>{0.9f, 1.0f, -2.0f}));
}

// Joint row n needs segments n and n + 1. Row 21 uses the last pair, 21 and 22; row 22 would reach
// past the frame, so it must add no sample, and its title falls back to the bare number. The count
// of 0 in the second pass also shows that setting up an area again empties its curve.
TEST_F(PlotArea, JointRowsNeedTheNextSegmentInTheFrame)
{
    ActorModelCallback &actor = sources.addActor(3);
    for (const uint8_t row : {21, 22}) {
        SCOPED_TRACE(int(row));
        // Row 22 only reaches an area from inside the program: no drop carries it.
        area0->setSelection(SelItem::make(SelItem::Joint, row, 3, QStringLiteral("A")));
        area0->setupPlotArea();
        dock.startPlot();
        QSignalSpy samples(area0, &PlotAreaMgr::NewAnglePostition);
        emit actor.algCalcPos(solvedFrame());
        EXPECT_EQ(samples.count(), row == 21 ? 1 : 0);
        EXPECT_EQ(points(area0), row == 21 ? 1 : 0);
        EXPECT_EQ(title(area0), row == 21 ? QStringLiteral("A/LeftBallFoot") : QStringLiteral("A/22"));
    }
}

// Node 4 reports once but two points are awaited, so the timer must plot the last known values
// again without a new report. Node 5 holds different numbers to expose a read of the wrong node.
TEST_F(PlotArea, ANodeSourceReadsItsSuitsLastValuesOnItsOwnTimer)
{
    MotionCaptureSuit &suit = sources.addSuit(7);
    TestPlotSources::report(suit, 4, {0.8f, 0.0f, 0.6f, 0.0f}, {1.5f, -2.25f, 3.0f});
    TestPlotSources::report(suit, 5, {1.0f, 0.0f, 0.0f, 0.0f}, {9.0f, 9.0f, 9.0f});
    QSignalSpy samples(area0, &PlotAreaMgr::NewAnglePostition);
    drop(area0, SelItem::make(SelItem::SensorNode, 4, 7, QStringLiteral("Actor1(Live)")));

    ASSERT_TRUE(waitFor([&] { return points(area0) >= 2; }));
    expectAngles(samples.last()[0].value<std::vector<float>>(), QQuaternion(0.8f, 0.0f, 0.6f, 0.0f));
    EXPECT_EQ(samples.last()[1].value<std::vector<float>>(), (std::vector<float>{1.5f, -2.25f, 3.0f}));

    dock.haltPlot();
    const int kept = points(area0);
    QTest::qWait(3 * PlotAreaMgr::NodeIntervalMs);
    EXPECT_EQ(points(area0), kept) << "halting keeps the curves and adds nothing";
}

// The dock is never started, so only the direct calls of realtimeDataSlot() add points. Ticks are
// 16 ms apart: after 1100 of them samples 101 to 1100 remain, with keys from 1.616 s to 17.6 s,
// and the axis shows 9.6 s to 17.6 s. The curve thus keeps more than the window shows.
TEST_F(PlotArea, ANodeSourceKeepsItsLast1000PointsAndTheLast8Seconds)
{
    TestPlotSources::report(sources.addSuit(7), 2, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    area0->setSelection(SelItem::make(SelItem::SensorNode, 2, 7, QStringLiteral("A")));
    area0->setupPlotArea();
    manualClock(area0);

    auto tick = [&](int i) {
        nowMs = 16 * qint64(i);
        area0->realtimeDataSlot();
    };
    for (int i = 1; i <= 1000; ++i)
        tick(i);
    EXPECT_EQ(points(area0), 1000) << "the cap is reached after 16 s";
    for (int i = 1001; i <= 1100; ++i)
        tick(i);
    for (int graph = 0; graph < 3; ++graph) {
        const QCPGraph *curve = area0->plotWidget()->graph(graph);
        ASSERT_EQ(curve->dataCount(), 1000);
        EXPECT_DOUBLE_EQ(curve->data()->constBegin()->key, 16 * 101 / 1000.0) << "the oldest samples went";
        EXPECT_DOUBLE_EQ((curve->data()->constEnd() - 1)->key, 17.6);
    }
    const QCPRange window = area0->plotWidget()->xAxis->range();
    EXPECT_DOUBLE_EQ(window.lower, 17.6 - 8.0);
    EXPECT_DOUBLE_EQ(window.upper, 17.6);
}

// Frames come 10 ms apart on the manual clock, and a redraw is skipped 10 ms after the last one
// but made after 20 ms. No events are processed between the frames, so the redraws counted here
// happen inside the signal. Frame 10 adds its point without a redraw, and the halt must catch up
// on it.
TEST_F(PlotArea, SolvedFramesAt100HzReplotEveryOtherFrameAndHaltingDrawsTheLast)
{
    ActorModelCallback &actor = sources.addActor(3);
    drop(area0, SelItem::make(SelItem::SkeletonSegment, 0, 3, QStringLiteral("A")));
    manualClock(area0);
    QSignalSpy replots(area0->plotWidget(), &QCustomPlot::afterReplot);
    for (int frame = 1; frame <= 9; ++frame) {
        nowMs = 1000 + 10 * frame;
        emit actor.algCalcPos(solvedFrame());
    }
    EXPECT_EQ(points(area0), 9) << "every frame is a point";
    EXPECT_EQ(replots.count(), 5) << "frames 1, 3, 5, 7 and 9";
    nowMs += 10;
    emit actor.algCalcPos(solvedFrame());
    EXPECT_EQ(replots.count(), 5);
    dock.haltPlot();
    EXPECT_EQ(replots.count(), 6) << "the tenth frame is drawn at the halt";
}

TEST_F(PlotArea, ANodeSourceWithoutSuitOrNodeAddsNothingButScrolls)
{
    TestPlotSources::report(sources.addSuit(7), 2, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    manualClock(area0);
    // Suit 9 is missing; suit 7 has no node 17 (only the program itself could name it).
    for (const SelItem &item : {SelItem::make(SelItem::SensorNode, 2, 9, QStringLiteral("A")),
                                SelItem::make(SelItem::SensorNode, 17, 7, QStringLiteral("A"))}) {
        area0->setSelection(item);
        area0->setupPlotArea();
        // The clock jumps 20 s per item, so the axis must end at 20 s and then at 40 s although no
        // point was added.
        nowMs += 20000;
        area0->realtimeDataSlot();
        EXPECT_EQ(points(area0), 0);
        EXPECT_DOUBLE_EQ(area0->plotWidget()->xAxis->range().upper, double(nowMs) / 1000.0);
    }
}

// The same segment is dropped twice and the dock started once more, yet one frame must give one
// sample and one press one signal. Area 1 listens to the same actor, so keeping a single
// connection per area must not cut off the other area.
TEST_F(PlotArea, DropsAndRestartsKeepOneConnectionPerSourceAndWidget)
{
    ActorModelCallback &actor = sources.addActor(3);
    const SelItem segment = SelItem::make(SelItem::SkeletonSegment, 1, 3, QStringLiteral("A"));
    drop(area0, segment);
    drop(area0, segment);
    drop(dock.plotArea(1), SelItem::make(SelItem::Joint, 1, 3, QStringLiteral("A")));
    dock.startPlot();

    QSignalSpy samples(area0, &PlotAreaMgr::NewAnglePostition);
    emit actor.algCalcPos(solvedFrame());
    EXPECT_EQ(samples.count(), 1);
    EXPECT_EQ(points(area0), 1);
    EXPECT_EQ(points(dock.plotArea(1)), 1);

    QSignalSpy presses(area0, &PlotAreaMgr::UserFocusOn);
    QTest::mousePress(area0->plotWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(presses.count(), 1);
}

// The dock is running when the actor appears, but a source is looked up only at a start. The first
// frame is therefore lost, and the second arrives after the halt and restart.
TEST_F(PlotArea, ASegmentOfASuitWithoutActorConnectsAtTheNextStartAfterTheActorCame)
{
    drop(area0, SelItem::make(SelItem::SkeletonSegment, 0, 5, QStringLiteral("A")));
    ActorModelCallback &actor = sources.addActor(5);
    emit actor.algCalcPos(solvedFrame());
    EXPECT_EQ(points(area0), 0);

    dock.haltPlot();
    dock.startPlot();
    emit actor.algCalcPos(solvedFrame());
    EXPECT_EQ(points(area0), 1);

    dock.haltPlot();
    emit actor.algCalcPos(solvedFrame());
    EXPECT_EQ(points(area0), 1) << "halted: no sample, the curve stays";
}

TEST_F(PlotArea, DragsOfOtherKindsAreRefused)
{
    for (const char *format : {"text/plain", "text/uri-list"}) {
        QMimeData data;
        data.setData(QString::fromLatin1(format), "file:///tmp/take.RAW");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area0->plotWidget(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << format;
        // The drop is sent even though the enter event was refused, which a real drag would not
        // do. This makes the drop handler check the format for itself.
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area0->plotWidget(), &dropped);
        EXPECT_FALSE(dropped.isAccepted()) << format;
    }
    EXPECT_EQ(int32_t(area0->selection().kind), SelItem::NoSource);

    // Entering is judged by the format alone; whether the record can be used is decided at the
    // drop.
    QMimeData record;
    record.setData(QString::fromLatin1(SelItem::mimeType), SelItem().encode());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &record, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area0->plotWidget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
}

} // namespace
