// The calibration procedure without a page or a device list: a live actor on the test rig, its
// nodes' frames entering through its connection as the read thread delivers them, and the
// procedure's timer table run by hand, 50 ms at a time.

#include "CalibrationFrames.h"
#include "TestPaths.h"
#include "TestRig.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/LiveActor.h"
#include "actor/ModelConnection.h"
#include "device/CaliTypeDef.h"
#include "setup/CalibrationProcedure.h"
#include "setup/timerMainThread.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Pose = CalibrationProcedure::Pose;
using Refusal = CalibrationProcedure::Refusal;

constexpr uint32_t suit = 5;
constexpr int64_t nsPerMs = 1000000;

struct Sent
{
    uint32_t suitNumber;
    _cali_TypeDef payload;
};

class Calibration : public ::testing::Test
{
protected:
    Calibration()
    {
        QString error;
        live = LiveActor::create(*testrig::buildTemplate(), suit,
                                 testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
                                 ActorPublishers(), &error);
        EXPECT_TRUE(live) << error.toStdString();
        QObject::connect(&procedure, &CalibrationProcedure::picturedPoseChanged,
                         [this](std::optional<Pose> pose) { pictures.push_back(pose); });
    }

    ActorModel &actor() const { return live->actor(); }
    ModelConnection &connection() const { return live->connection(); }
    Refusal start(int waitMs = 3000) { return procedure.start(suit, &actor(), waitMs); }

    // One frame from each of the nodes `first` to `last`: entered calibration or not, disturbed
    // or not, facing the view (heading 180°) with the reference vector up.
    void deliverFrames(uint8_t entered, uint8_t magnetic = 0, int first = 0, int last = 16)
    {
        for (int node = first; node <= last; ++node)
            connection().processSensorFrame(calibrationframes::standing(suit, node, entered, magnetic));
    }
    // 50 ms of the timer table, fresh frames first: the ticks that came due go to the procedure,
    // as the page hands them on. While it calibrates, one step of the pose sequence.
    void advance(bool frames = true, uint8_t entered = 1, uint8_t magnetic = 0)
    {
        if (frames)
            deliverFrames(entered, magnetic);
        for (int ms = 0; ms < 50; ++ms) {
            now += nsPerMs;
            timers.poll();
            // Ticks are emitted with the table locked; the procedure takes them afterwards.
            const QList<QList<QVariant>> due = arrivals;
            arrivals.clear();
            for (const QList<QVariant> &arrival : due)
                procedure.onTimer(arrival.at(0).toInt());
        }
    }
    // Steps until the procedure is idle again; the number taken.
    int runToEnd(bool frames = true, uint8_t entered = 1, uint8_t magnetic = 0)
    {
        int steps = 0;
        for (; procedure.isCalibrating() && steps < 1000; ++steps)
            advance(frames, entered, magnetic);
        return steps;
    }

    int64_t now = 1000 * nsPerMs;
    timerMainThread timers{[this] { return now; }}; // never started: advance() polls it
    QSignalSpy arrivals{&timers, &timerMainThread::arrival};
    std::unique_ptr<LiveActor> live;
    std::vector<Sent> sent;
    int sendResult = 0;
    CalibrationProcedure procedure{
        timers, [this](uint32_t number) { return live && number == suit ? live->sharedItem() : nullptr; },
        [this](uint32_t number, const _cali_TypeDef &payload) {
            sent.push_back({number, payload});
            return sendResult;
        }};
    std::vector<std::optional<Pose>> pictures;
};

TEST_F(Calibration, BodyCalibrationTellsTheNodesAndCalibratesTheActor)
{
    QSignalSpy succeeded(&procedure, &CalibrationProcedure::succeeded);
    ASSERT_EQ(start(), Refusal::None);
    ASSERT_TRUE(procedure.isCalibrating());
    EXPECT_EQ(connection().getMode(), ModelConnection::Raw);
    EXPECT_EQ(actor().getCallback()->disabled(), 1) << "the actor stands still";
    EXPECT_EQ(procedure.status(), "校准中...");
    EXPECT_EQ(procedure.cue().kind, CalibrationProcedure::Cue::Countdown);
    EXPECT_EQ(procedure.cue().seconds, 3);

    // Three sends at the start, the start tick in both tick fields.
    ASSERT_EQ(sent.size(), 3u);
    for (const Sent &s : sent) {
        EXPECT_EQ(s.suitNumber, suit);
        EXPECT_EQ(s.payload.waitMs, 3000);
        EXPECT_EQ(s.payload.spanMs, 1000);
        EXPECT_EQ(s.payload.endMs, 9000);
        EXPECT_EQ(s.payload.sendTick, s.payload.startTick);
        // A second reading of the tick, right after the first.
        EXPECT_LE(uint16_t(s.payload.tickLow - uint16_t(s.payload.startTick)), 1);
    }

    for (int k = 0; k < 150; ++k)
        advance();
    // 7500 ms: the middle of the I window.
    EXPECT_EQ(procedure.progress(Pose::Z), 100);
    EXPECT_EQ(procedure.progress(Pose::I), 50);
    EXPECT_EQ(procedure.cue().kind, CalibrationProcedure::Cue::PoseName);
    EXPECT_EQ(procedure.cue().pose, Pose::I);

    EXPECT_EQ(150 + runToEnd(), 161) << "the end step comes at 8050 ms";
    EXPECT_EQ(succeeded.count(), 1);
    EXPECT_EQ(procedure.cue().kind, CalibrationProcedure::Cue::Calibrated);
    EXPECT_EQ(procedure.status(), "已校准");
    EXPECT_EQ(live->item().getStatus(), "已校准");
    EXPECT_EQ(actor().calibrated(), 1);
    EXPECT_EQ(connection().getMode(), ModelConnection::Bone);
    EXPECT_EQ(actor().getCallback()->disabled(), 0) << "live frames drive the actor again";
    // Every entry took the Z-pose vector and, facing the view (180°), no heading offset.
    for (const ModelConnection::Entry *entry : connection().getEntries()) {
        EXPECT_EQ(entry->zPoseVector, (std::array<float, 3>{0, 0, 1})) << entry->sensorType;
        EXPECT_NEAR(entry->fileRotation.asVec4().w() * entry->fileRotation.asVec4().w(), 1.0, 1e-9);
    }
    // No status check after the first 3 s: three sends, and no more.
    EXPECT_EQ(sent.size(), 3u);
}

struct SequenceCase
{
    const char *name;
    bool body, arm;
    int steps; // to the end step
    std::vector<std::optional<Pose>> pictures;
    bool armPoses; // the T and S rotations are taken
};

class Sequences : public Calibration, public ::testing::WithParamInterface<SequenceCase>
{
};

TEST_P(Sequences, TakeTheChosenPosesInTurn)
{
    const SequenceCase &c = GetParam();
    actor().setCalibrated(1); // the arm calibration alone needs a calibrated actor
    ArmPose earlier;
    earlier.fill(SolverQuat{0.5f, 0.5f, 0.5f, 0.5f});
    actor().setTPoseArmQuats(earlier);
    actor().setSPoseArmQuats(earlier);
    ASSERT_TRUE(procedure.setBodyChosen(c.body));
    ASSERT_TRUE(procedure.setArmChosen(c.arm));
    ASSERT_EQ(start(), Refusal::None);
    EXPECT_EQ(runToEnd(), c.steps);
    EXPECT_EQ(live->item().getStatus(), "已校准");
    EXPECT_EQ(pictures, c.pictures);
    EXPECT_EQ(sent.size(), c.body ? 3u : 0u) << "only the body calibration tells the nodes";
    // The arm poses replace the rotations the actor had; a body calibration leaves them.
    const auto same = [](const ArmPose &a, const ArmPose &b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_EQ(!same(actor().tPoseArmQuats(), earlier), c.armPoses);
    EXPECT_EQ(!same(actor().sPoseArmQuats(), earlier), c.armPoses);
}

const std::optional<Pose> rest;

INSTANTIATE_TEST_SUITE_P(
    Poses, Sequences,
    ::testing::Values(SequenceCase{"body", true, false, 161, {Pose::Z, Pose::I, Pose::T, rest}, false},
                      SequenceCase{"both", true, true, 321, {Pose::Z, Pose::I, Pose::T, Pose::S, rest, rest}, true},
                      SequenceCase{"arms", false, true, 161, {Pose::T, Pose::S, rest, rest}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Calibration, RefusalsChangeNothing)
{
    struct Case
    {
        const char *name;
        bool body, arm;
        uint32_t suitNumber;
        Refusal refusal;
    };
    const Case cases[] = {
        {"neither pose", false, false, suit, Refusal::NothingChosen},
        {"arms before body", false, true, suit, Refusal::ArmsBeforeBody},
        {"no device-list item", true, false, suit + 1, Refusal::NoConnection},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(procedure.setBodyChosen(c.body));
        ASSERT_TRUE(procedure.setArmChosen(c.arm));
        EXPECT_EQ(procedure.start(c.suitNumber, &actor(), 3000), c.refusal) << c.name;
        EXPECT_FALSE(procedure.isCalibrating()) << c.name;
        EXPECT_TRUE(sent.empty()) << c.name;
        EXPECT_EQ(connection().getMode(), ModelConnection::Idle) << c.name;
    }

    // A running calibration keeps its poses and refuses a second start.
    ASSERT_TRUE(procedure.setBodyChosen(true));
    ASSERT_TRUE(procedure.setArmChosen(false));
    ASSERT_EQ(start(), Refusal::None);
    EXPECT_FALSE(procedure.setArmChosen(true));
    EXPECT_FALSE(procedure.isArmChosen());
    EXPECT_EQ(start(), Refusal::AlreadyCalibrating);
    EXPECT_EQ(sent.size(), 3u);
}

// A calibration that could not have reached the nodes ends with its reason, not "已校准", and
// the actor keeps the calibration and the state it had.
struct FailureCase
{
    const char *name;
    int sendResult;
    bool frames;
    uint8_t entered;
    const char *status;
};

class Failures : public Calibration, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(Failures, EndWithTheReasonAndKeepThePreviousCalibration)
{
    const FailureCase &c = GetParam();
    const QList<ModelConnection::Entry *> entries = connection().getEntries();
    entries.front()->zPoseVector = {0.25f, 0.5f, 0.75f};
    QSignalSpy succeeded(&procedure, &CalibrationProcedure::succeeded);
    sendResult = c.sendResult;
    ASSERT_EQ(start(), Refusal::None);
    runToEnd(c.frames, c.entered);
    ASSERT_FALSE(procedure.isCalibrating());

    EXPECT_EQ(procedure.status(), QString::fromUtf8(c.status));
    EXPECT_EQ(live->item().getStatus(), QString::fromUtf8(c.status));
    EXPECT_EQ(procedure.cue().kind, CalibrationProcedure::Cue::Failed);
    EXPECT_EQ(procedure.cue().reason, QString::fromUtf8(c.status));
    for (const Pose pose : {Pose::Z, Pose::I, Pose::T, Pose::S})
        EXPECT_EQ(procedure.progress(pose), 0) << "no pose counts as taken";
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_EQ(actor().calibrated(), 0);
    EXPECT_EQ(connection().getMode(), ModelConnection::Idle);
    EXPECT_EQ(entries.front()->zPoseVector, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
}

INSTANTIATE_TEST_SUITE_P(Nodes, Failures,
                         ::testing::Values(FailureCase{"noRouter", -1, true, 1, "校准失败：校准命令未能发送到节点"},
                                           FailureCase{"noFrames", 0, false, 1, "校准失败：未收到节点数据"},
                                           FailureCase{"neverEntered", 0, true, 0, "校准失败：节点未进入校准"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Calibration, NodesNotInCalibrationAreAskedAgainOnlyForThisRun)
{
    ASSERT_EQ(start(), Refusal::None);
    // Nodes 0, 1 and 2 never enter calibration.
    const auto deliver = [this] {
        deliverFrames(0, 0, 0, 2);
        deliverFrames(1, 0, 3, 16);
    };
    deliver();
    procedure.checkStatus();
    EXPECT_EQ(procedure.status(), "未进入校准节点：0,1,2,");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent.back().payload.startTick, sent.front().payload.startTick);
    while (procedure.isCalibrating()) {
        deliver();
        procedure.step();
    }

    // The next run starts afresh: nodes 0 to 2 are silent now, and are not asked again on the
    // strength of the last run.
    sent.clear();
    ASSERT_EQ(start(), Refusal::None);
    deliverFrames(1, 0, 3, 16);
    procedure.checkStatus();
    EXPECT_EQ(procedure.status(), "未进入校准节点：");
    EXPECT_EQ(sent.size(), 3u);
}

// Only each node's latest sample counts: disturbed in the I pose marks the result, disturbed in
// the Z pose alone does not.
TEST_F(Calibration, DisturbedNodesOfTheLatestSamplesMarkTheResult)
{
    struct Case
    {
        int disturbedFrom, disturbedTo; // steps
        const char *status;
    };
    for (const Case c : {Case{140, 1000, "已校准（校准时存在异常节点）"}, Case{0, 100, "已校准"}}) {
        ASSERT_EQ(start(), Refusal::None);
        for (int k = 0; procedure.isCalibrating() && k < 150; ++k)
            advance(true, 1, k >= c.disturbedFrom && k < c.disturbedTo);
        // 7500 ms: the I pose's samples so far are disturbed or not.
        const bool disturbedNow = c.disturbedTo > 150;
        EXPECT_EQ(procedure.reportDisturbedNodes(), disturbedNow ? 17 : 0) << c.status;
        if (disturbedNow) {
            EXPECT_TRUE(procedure.status().startsWith("受干扰节点：0;1;2;")) << procedure.status().toStdString();
        }
        runToEnd(true, 1, disturbedNow);
        EXPECT_EQ(live->item().getStatus(), QString::fromUtf8(c.status));
        EXPECT_EQ(procedure.status(), QString::fromUtf8(c.status));
        EXPECT_TRUE(CalibrationProcedure::isCalibratedStatus(procedure.status()));
    }
}

} // namespace
