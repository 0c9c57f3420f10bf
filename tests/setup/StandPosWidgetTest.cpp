// The calibration page driven step by step on a live actor of the device list, its nodes'
// frames entering through the actor's connection as the read thread delivers them. The page
// works with what it is handed: nothing of it is registered in the application context.

#include "CalibrationFrames.h"
#include "DeviceListFixture.h"
#include "QStringPrinter.h"

#include "actor/ActorItem.h"
#include "actor/ModelConnection.h"
#include "actor/UdpSocket.h"
#include "actor/solver/PositionSolver.h"
#include "device/CaliTypeDef.h"
#include "setup/CalibrationWait.h"
#include "setup/StandPosWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t suit = 5;

struct Sent
{
    uint32_t suitNumber;
    _cali_TypeDef payload;
};

class CalibrationPage : public DeviceListFixture
{
public:
    CalibrationPage()
    {
        AppContext::instance()->settingsBag->setProperty("ActorConfig/WaitTime", 3);
        item = devices.createLiveActor(suit);
        connection = item->getConnection().toStrongRef();
        actor = connection->getActorModel();
        StandPosWidget::Collaborators with = calibrationCollaborators();
        with.sendCalibration = [this](uint32_t number, const _cali_TypeDef &payload) {
            sent.push_back({number, payload});
            return sendResult;
        };
        with.forwarding = &forwarding;
        page.setCollaborators(with);
        AppContext *context = AppContext::instance();
        context->actorListDock = nullptr;
        context->mainView = nullptr;
        context->animationRecordManage = nullptr;
        context->animationReplay = nullptr;
        page.setCurrentActor(suit, item->getName());
        prompts().clear();
    }

    // One frame from every node: entered calibration or not, disturbed or not.
    void deliverFrames(uint8_t entered, uint8_t magnetic = 0, int firstNode = 0, int lastNode = 16)
    {
        for (int node = firstNode; node <= lastNode; ++node)
            connection->processSensorFrame(calibrationframes::standing(suit, node, entered, magnetic));
    }
    // Runs `steps` 50 ms steps of the pose sequence, fresh frames before each, and the status
    // checks of the first 3 s.
    void step(int steps, uint8_t entered = 1, uint8_t magnetic = 0)
    {
        for (int k = 0; k < steps; ++k) {
            deliverFrames(entered, magnetic);
            if (++elapsedSteps <= 59)
                page.onTimerCheckStandardStatus();
            page.onTimerAutoStandard();
        }
    }
    QString poseLabel() const { return page.findChild<QLabel *>("label_standardStatusTime")->text(); }
    QString statusText() const { return page.findChild<QLabel *>("StandardingTips")->text(); }
    int bar(const char *name) const { return page.findChild<QProgressBar *>(name)->value(); }
    void choose(bool body, bool arm)
    {
        page.findChild<QCheckBox *>("CBX_stdCalibration")->setChecked(body);
        page.findChild<QCheckBox *>("CBX_armCalibration")->setChecked(arm);
    }
    // Steps until the page is idle again; the number of steps taken.
    int runToEnd(uint8_t entered = 1)
    {
        const int before = elapsedSteps;
        while (page.isCalibrating() && elapsedSteps - before < 1000)
            step(1, entered);
        return elapsedSteps - before;
    }

    UdpSocket forwarding;
    StandPosWidget page;
    ActorItem *item = nullptr;
    QSharedPointer<ModelConnection> connection;
    osg::ref_ptr<ActorModel> actor;
    std::vector<Sent> sent;
    int sendResult = 0;
    int elapsedSteps = 0;
};

TEST_F(CalibrationPage, BodyCalibrationFromStartToEnd)
{
    QSignalSpy finished(&page, &StandPosWidget::startStandarding);
    page.onAutoStartCalibration();
    ASSERT_TRUE(page.isCalibrating());
    EXPECT_EQ(connection->getMode(), ModelConnection::Raw);
    EXPECT_EQ(poseLabel(), "3");
    EXPECT_EQ(statusText(), "校准中...");

    // The command goes to the suit's nodes through the sender the page was handed.
    ASSERT_EQ(sent.size(), 3u);
    for (const Sent &s : sent)
        EXPECT_EQ(s.suitNumber, suit);

    // The pose label over time (ms since the start).
    const std::pair<int, const char *> labels[] = {
        {50, "3"},   {950, "3"},  {1000, "2"}, {2950, "1"}, {3000, "Z\r\nPose"}, {3500, "Z\r\nPose"},
        {4050, "3"}, {4950, "3"}, {5000, "2"}, {6950, "1"}, {7000, "I\r\nPose"}};
    int t = 0;
    for (const auto &[at, text] : labels) {
        step((at - t) / 50);
        t = at;
        EXPECT_EQ(poseLabel(), text) << at;
    }
    step(10); // 7500 ms: the middle of the I window
    EXPECT_EQ(bar("progressBar_ZPos"), 100);
    EXPECT_EQ(bar("progressBar_IPos"), 50);

    EXPECT_EQ(runToEnd() + 150, 161); // the end step comes at 8050 ms
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(poseLabel(), "已校准");
    EXPECT_EQ(item->getStatus(), "已校准");
    EXPECT_EQ(actor->calibrated(), 1);
    EXPECT_EQ(connection->getMode(), ModelConnection::Bone);
    EXPECT_EQ(statusText(), "已校准");
}

TEST_F(CalibrationPage, RefusalsLeaveEverythingAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *message; // the start of the notice; null: refused without one
    };
    const Case cases[] = {
        {"neither pose set", [this] { choose(false, false); }, "请至少选中一种校准类型!"},
        {"arms before body", [this] { choose(false, true); }, "请先进行全身校准，再进行手臂校准!"},
        {"placeholder actor",
         [this] {
             devices.createLiveActor(0);
             page.setCurrentActor(0, QString());
         },
         "没有可校准的套装。"},
    };
    for (const Case &c : cases) {
        c.arrange();
        RecordingPrompter::current().prompts.clear();
        const int mode = connection->getMode();
        page.onAutoStartCalibration();
        EXPECT_FALSE(page.isCalibrating()) << c.name;
        EXPECT_TRUE(sent.empty()) << c.name;
        EXPECT_EQ(connection->getMode(), mode) << c.name;
        const auto &prompts = RecordingPrompter::current().prompts;
        if (c.message) {
            ASSERT_EQ(prompts.size(), 1) << c.name;
            // The placeholder's refusal goes on to say why.
            EXPECT_TRUE(prompts.front().text.startsWith(QString::fromUtf8(c.message)))
                << prompts.front().text.toStdString();
        } else {
            EXPECT_TRUE(prompts.isEmpty()) << c.name;
        }
        choose(true, false);
    }
}

TEST_F(CalibrationPage, ReplayModeIsLeftFirstAndARunningCalibrationKeepsItsActor)
{
    panel.setReplayMode(true);
    page.onAutoStartCalibration();
    EXPECT_FALSE(page.isCalibrating());
    EXPECT_EQ(panel.replayMode, 0);

    page.onAutoStartCalibration();
    ASSERT_TRUE(page.isCalibrating());
    ActorItem *other = devices.createLiveActor(6);
    RecordingPrompter::current().prompts.clear();
    page.setCurrentActor(6, other->getName());
    EXPECT_EQ(page.currentSuit(), suit);
    ASSERT_EQ(RecordingPrompter::current().prompts.size(), 1);
    EXPECT_EQ(RecordingPrompter::current().prompts.front().styleSheet, "QPushButton { width:50px; height:20px; }");
    // The pose choice cannot change while it runs.
    page.findChild<QCheckBox *>("CBX_armCalibration")->setChecked(true);
    EXPECT_FALSE(page.findChild<QCheckBox *>("CBX_armCalibration")->isChecked());
    page.onAutoStartCalibration();
    EXPECT_EQ(sent.size(), 3u);
}

// A calibration that could not have reached the nodes shows its reason where the countdown was,
// and no bar claims a pose was taken.
TEST_F(CalibrationPage, AFailureShowsItsReasonInThePoseLabel)
{
    QSignalSpy finished(&page, &StandPosWidget::startStandarding);
    sendResult = -1;
    page.onAutoStartCalibration();
    ASSERT_TRUE(page.isCalibrating());
    runToEnd();
    const QString reason = QStringLiteral("校准失败：校准命令未能发送到节点");
    EXPECT_EQ(poseLabel(), reason);
    EXPECT_EQ(statusText(), reason);
    EXPECT_EQ(item->getStatus(), reason);
    for (const char *name : {"progressBar_ZPos", "progressBar_IPos", "progressBar_TPos", "progressBar_SPos"})
        EXPECT_EQ(bar(name), 0) << name;
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(connection->getMode(), ModelConnection::Idle);
}

TEST(CalibrationWait, SettingToMilliseconds)
{
    const std::pair<QVariant, int> cases[] = {
        {QVariant(), 3000}, {0, 3000},   {-4, 3000},  {QStringLiteral("abc"), 3000},
        {7, 7000},          {59, 59000}, {66, 59000}, {1000, 59000}};
    for (const auto &[setting, ms] : cases)
        EXPECT_EQ(calibrationWaitMs(setting), ms) << setting.toString().toStdString();
    // The longest wait and the end of the body poses fit the nodes' 16-bit fields.
    EXPECT_LE(calibrationWaitMs(100000) + 6000, 65535);
}

TEST_F(CalibrationPage, SideControls)
{
    auto *slider = page.findChild<QSlider *>("horizontalSlider_bodyInclineAngle");
    // The slider shows the actor's solver (6° by default) without changing it.
    EXPECT_EQ(slider->value(), 60);
    slider->setValue(37);
    EXPECT_FLOAT_EQ(actor->solver()->inclineAngle, 3.7f);
    EXPECT_EQ(page.findChild<QLabel *>("label_bodyInclineAngle")->text(), "3.7°");
    slider->setValue(0);
    EXPECT_EQ(page.findChild<QLabel *>("label_bodyInclineAngle")->text(), "0°");

    auto *forwardingBox = page.findChild<QCheckBox *>("CBX_transMocap");
    auto *warning = page.findChild<QLabel *>("LBL_warn");
    forwardingBox->setChecked(true);
    EXPECT_TRUE(forwarding.enabled);
    EXPECT_TRUE(warning->toolTip().startsWith("数据转发列表为空"));
    forwardingBox->setChecked(false);
    EXPECT_FALSE(forwarding.enabled);
    EXPECT_TRUE(warning->toolTip().isEmpty());

    page.findChild<QPushButton *>("PB_backToOrigin")->click();
    EXPECT_TRUE(actor->solver()->backToOriginRequested);

    // Bones and skin alternate on the live actor; in replay mode the box leaves it alone.
    auto *bones = page.findChild<QCheckBox *>("CBX_drawBone");
    bones->setChecked(true);
    EXPECT_TRUE(actor->bonesShown());
    bones->setChecked(false);
    panel.setReplayMode(true);
    bones->setChecked(true);
    EXPECT_FALSE(actor->bonesShown());
}

} // namespace
