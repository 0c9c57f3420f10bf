#include "PanelFixture.h"

#include "RecordingPrompter.h"
#include "facetrack/RenderBaseQt.h"
#include "facetrack/VMXManager.h"
#include "facetrack/VedioReplayShower.h"
#include "facetrack/VedioShower.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

enum class Act { Start, Rec, PlugCamera };

struct ButtonCase
{
    const char *name;
    bool cameraPresent;
    bool openFails;
    std::vector<Act> acts;
    bool startChecked;
    bool recChecked;
    bool record;
    bool tracking;
};

class ButtonStateTest : public PanelFixture, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(ButtonStateTest, ButtonsFollowWhatRuns)
{
    const ButtonCase &c = GetParam();
    if (!c.cameraPresent)
        camera->cameras.clear();
    camera->openFails = c.openFails;
    makeScriptedPanel();
    for (Act act : c.acts) {
        switch (act) {
        case Act::Start:
            button("startBtn")->click();
            break;
        case Act::Rec:
            button("recBtn")->click();
            break;
        case Act::PlugCamera:
            camera->cameras = {{QStringLiteral("Scripted Camera"), QStringLiteral("scripted:0")}};
            button("refreshBtn")->click();
            break;
        }
    }
    EXPECT_EQ(button("startBtn")->isChecked(), c.startChecked);
    EXPECT_EQ(button("recBtn")->isChecked(), c.recChecked);
    EXPECT_EQ(panel->isRecord(), c.record);
    EXPECT_EQ(isTracking(), c.tracking);
}

const ButtonCase kButtonCases[] = {
    {"RecWithoutCamera", false, false, {Act::Rec}, false, false, false, false},
    {"StartWithoutCamera", false, false, {Act::Start}, false, false, false, false},
    {"RecWithoutCameraThenStartRecordsNothing", false, false, {Act::Rec, Act::PlugCamera, Act::Start},
     true, false, false, true},
    {"StartWhenSetUpFails", true, true, {Act::Start}, false, false, false, false},
    {"RecWhenSetUpFails", true, true, {Act::Rec}, false, false, false, false},
    {"StartTracks", true, false, {Act::Start}, true, false, false, true},
    {"RecStartsTracking", true, false, {Act::Rec}, true, true, true, true},
    {"RecWhileTracking", true, false, {Act::Start, Act::Rec}, true, true, true, true},
    {"RecOffKeepsTracking", true, false, {Act::Rec, Act::Rec}, true, false, false, true},
    {"StartOffEndsRecording", true, false, {Act::Rec, Act::Start}, false, false, false, false},
    {"StartAgainAfterStop", true, false, {Act::Start, Act::Start, Act::Start}, true, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Panel, ButtonStateTest, ::testing::ValuesIn(kButtonCases),
                         [](const auto &info) { return std::string(info.param.name); });

class FaceTrackPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        camera->steadyFrame = {ScriptedCamera::picture(Qt::darkGray), {face(QRect(100, 80, 200, 240), landmarkRow(3))}};
    }

    QComboBox *deviceList() const { return panel->findChild<QComboBox *>(QStringLiteral("DeviceList")); }
    QLineEdit *pathEdit() const { return panel->findChild<QLineEdit *>(QStringLiteral("recPathEdit")); }
    VedioReplayShower *replayView() const
    {
        return panel->findChild<VedioReplayShower *>(QStringLiteral("WndShowerReplay"));
    }
    const LandmarkRecorder &recorder() const { return panel->findChild<VMXManager *>()->recorder(); }
};

TEST_F(FaceTrackPanelTest, CameraListFollowsTheRuntime)
{
    camera->cameras = {{"Front", "a"}, {"Side", "b"}};
    makeScriptedPanel();
    ASSERT_EQ(deviceList()->count(), 2);
    EXPECT_EQ(deviceList()->itemText(1), "Side");
    EXPECT_EQ(panel->currentDeviceIndex(), 0);

    camera->cameras = {{"Top", "c"}};
    button("refreshBtn")->click();
    ASSERT_EQ(deviceList()->count(), 1);
    EXPECT_EQ(panel->currentDeviceName(), "Top");
}

TEST_F(FaceTrackPanelTest, WithoutRuntimeTheListStaysEmptyAndReplayStillWorks)
{
    makePanel(nullptr);
    button("refreshBtn")->click();
    EXPECT_EQ(deviceList()->count(), 0);
    EXPECT_EQ(panel->currentDeviceIndex(), -1);

    QFile file(QStringLiteral("take.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1,2,0,\r\n");
    file.close();
    RecordingPrompter::current().paths = QStringList{QDir::current().filePath(QStringLiteral("take.csv"))};
    button("PlayFile")->click();
    EXPECT_TRUE(replayView()->isPlaying());
}

TEST_F(FaceTrackPanelTest, PlayWithoutFileAsksForOneAndStaysOffWhenCancelled)
{
    makeScriptedPanel();
    RecordingPrompter &prompter = RecordingPrompter::current();
    prompter.prompts.clear();
    prompter.paths.clear();
    button("PlayFile")->click();
    EXPECT_FALSE(button("PlayFile")->isChecked());
    EXPECT_FALSE(replayView()->isPlaying());
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].kind, "open");
    EXPECT_EQ(prompter.prompts[0].title, QStringLiteral("选择要打开的文件"));
}

TEST_F(FaceTrackPanelTest, ChosenFileShowsItsNameAndPlays)
{
    makeScriptedPanel();
    const QString path = QDir::current().filePath(QStringLiteral("20240102_030405_actorFace.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1,2,0,\r\n3,4,0,\r\n");
    file.close();

    RecordingPrompter::current().paths = QStringList{path};
    button("openFile")->click();
    EXPECT_EQ(pathEdit()->text(), "20240102_030405_actorFace.csv");

    RecordingPrompter::current().paths = QStringList{QString()}; // cancelled: the file stays
    button("openFile")->click();
    EXPECT_EQ(pathEdit()->text(), "20240102_030405_actorFace.csv");

    button("PlayFile")->click();
    EXPECT_TRUE(replayView()->isPlaying());
    button("PlayFile")->click();
    EXPECT_FALSE(replayView()->isPlaying());
}

TEST_F(FaceTrackPanelTest, RecordingGoesOnWhileThePanelIsHiddenBehindAnotherTab)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("front"));
    tabs.addTab(&makeScriptedPanel(), QStringLiteral("face"));
    tabs.show();
    ASSERT_FALSE(liveView()->isVisible());

    button("recBtn")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera->acquired >= 5; }, 5000));
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_GE(readRecording(recordings()[0]).count('\n'), 5);
    panel->setParent(nullptr); // the panel belongs to the fixture
}

TEST_F(FaceTrackPanelTest, EveryLineIsOnDiskWhileRecording)
{
    makeScriptedPanel();
    button("recBtn")->click();
    for (int i = 0; i < 3; ++i)
        renderer()->onUpdateTimer();
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_EQ(readRecording(recordings()[0]),
              QByteArray("100,203,0,110,203,0,120,203,0,\r\n").repeated(3));
}

enum class Leave { StopTracking, RecordOff, CameraLost };

std::string leaveName(Leave leave)
{
    switch (leave) {
    case Leave::StopTracking:
        return "StopTracking";
    case Leave::RecordOff:
        return "RecordOff";
    case Leave::CameraLost:
        return "CameraLost";
    }
    return {};
}

class LeaveRecordingTest : public FaceTrackPanelTest, public ::testing::WithParamInterface<Leave>
{
};

// However recording ends, its file is complete and closed; the next recording gets a new file.
TEST_P(LeaveRecordingTest, ClosesTheFile)
{
    camera->script.push_back({FaceCameraSession::FrameResult::Ready, camera->steadyFrame});
    camera->script.push_back({FaceCameraSession::FrameResult::Ready, camera->steadyFrame});
    if (GetParam() == Leave::CameraLost)
        camera->script.push_back({FaceCameraSession::FrameResult::Lost, {}});
    makeScriptedPanel();
    button("recBtn")->click();
    renderer()->onUpdateTimer();
    renderer()->onUpdateTimer();
    ASSERT_TRUE(recorder().isOpen());

    switch (GetParam()) {
    case Leave::StopTracking:
        button("startBtn")->click();
        break;
    case Leave::RecordOff:
        button("recBtn")->click();
        break;
    case Leave::CameraLost:
        renderer()->onUpdateTimer();
        ASSERT_FALSE(isTracking());
        break;
    }
    EXPECT_FALSE(recorder().isOpen());

    if (button("startBtn")->isChecked() && !isTracking())
        button("startBtn")->click(); // a lost camera leaves the button on until the user stops
    if (!button("recBtn")->isChecked())
        button("recBtn")->click();
    renderer()->onUpdateTimer();
    std::vector<int> lineCounts;
    for (const QString &file : recordings())
        lineCounts.push_back(readRecording(file).count('\n'));
    std::sort(lineCounts.begin(), lineCounts.end());
    EXPECT_EQ(lineCounts, (std::vector<int>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Panel, LeaveRecordingTest,
                         ::testing::Values(Leave::StopTracking, Leave::RecordOff, Leave::CameraLost),
                         [](const auto &info) { return leaveName(info.param); });

} // namespace
