/*
 * Works the panel through its buttons, with a scripted camera and a prompter that answers the file
 * dialogs, and checks the button states, the prompts and the files on disk. What the camera and
 * the prompter are to give is set before the click that uses it. Recording is followed from frame
 * to frame: a test feeds a known number of faces, waits for the total drawn so far and counts the
 * lines in each file. Files are created in the current directory, while the dialogs answer with
 * full paths.
 */
#include "PanelFixture.h"

#include "RecordingPrompter.h"
#include "facetrack/RenderBaseQt.h"
#include "facetrack/ReplayFaceDataManager.h"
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

// The set-up comes first, then the clicks, then the state expected after the last one. The table
// fills the fields by position and six of them are bool, so a changed order would compile and test
// something else.
struct ButtonCase
{
    const char *name;
    // False empties the camera list before the panel is made, so there is nothing to start on.
    bool cameraPresent;
    bool openFails;
    std::vector<Act> acts;
    bool startChecked;
    bool recChecked;
    // What the panel itself reports, checked apart from the button so that the two cannot drift
    // apart.
    bool record;
    bool tracking;
};

class ButtonStateTest : public PanelFixture, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(ButtonStateTest, ButtonsFollowWhatRuns)
{
    const ButtonCase &c = GetParam();
    // The panel fills its list while it is being made, so the cameras have to be settled before
    // that.
    if (!c.cameraPresent)
        camera->cameras.clear();
    if (c.openFails)
        camera->openError = QStringLiteral("refused");
    makeScriptedPanel();
    // Each click acts on the state the previous one left. Rec with no camera springs back, so
    // after PlugCamera a Start only tracks: the refused wish to record is not kept. Rec twice ends
    // in tracking without recording, whereas Rec then Start ends both.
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
            // A newly plugged camera is seen only after a refresh.
            button("refreshBtn")->click();
            break;
        }
    }
    EXPECT_EQ(button("startBtn")->isChecked(), c.startChecked);
    EXPECT_EQ(button("recBtn")->isChecked(), c.recChecked);
    EXPECT_EQ(panel->isRecord(), c.record);
    EXPECT_EQ(isTracking(), c.tracking);
}

// clang-format off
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
// clang-format on

INSTANTIATE_TEST_SUITE_P(Panel, ButtonStateTest, ::testing::ValuesIn(kButtonCases),
                         [](const auto &info) { return std::string(info.param.name); });

class FaceTrackPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Each face drawn from this frame makes one line of three landmarks, starting at 100,203
        // and ten pixels apart.
        m_face = {ScriptedCamera::picture(Qt::darkGray), {face(QRect(100, 80, 200, 240), landmarkRow(3))}};
    }

    // The widgets are found by object name at each call, so a panel has to exist first and the
    // names have to match the form.
    QComboBox *deviceList() const { return panel->findChild<QComboBox *>(QStringLiteral("DeviceList")); }
    QLineEdit *pathEdit() const { return panel->findChild<QLineEdit *>(QStringLiteral("recPathEdit")); }
    VedioReplayShower *replayView() const
    {
        return panel->findChild<VedioReplayShower *>(QStringLiteral("WndShowerReplay"));
    }
    // The recorder belongs to the panel's VMXManager, so the reference holds only as long as the
    // panel.
    const LandmarkRecorder &recorder() const { return panel->findChild<VMXManager *>()->recorder(); }
    // `count` more pictures of the steady face.
    void feed(int count)
    {
        // Adds to the end of the script, also while tracking runs; every entry is one more face to
        // be drawn and, if recording is on, written.
        for (int i = 0; i < count; ++i)
            camera->add(FaceCameraSession::FrameResult::Ready, m_face);
    }

    FaceCameraFrame m_face; // a picture with one face of three landmarks
};

TEST_F(FaceTrackPanelTest, CameraListFollowsTheRuntime)
{
    camera->cameras = {{"Front", "a"}, {"Side", "b"}};
    makeScriptedPanel();
    ASSERT_EQ(deviceList()->count(), 2);
    EXPECT_EQ(deviceList()->itemText(1), "Side");
    EXPECT_EQ(panel->currentDeviceIndex(), 0);

    // One camera in place of two shows that a refresh replaces the list instead of adding to it.
    camera->cameras = {{"Top", "c"}};
    button("refreshBtn")->click();
    ASSERT_EQ(deviceList()->count(), 1);
    EXPECT_EQ(panel->currentDeviceName(), "Top");
}

// An empty list says why rather than staying blank, and keeps nothing to start on.
TEST_F(FaceTrackPanelTest, EmptyListSaysSo)
{
    camera->cameras.clear();
    makeScriptedPanel();
    EXPECT_EQ(deviceList()->count(), 0);
    EXPECT_EQ(deviceList()->placeholderText(), QStringLiteral("未找到摄像头"));
    EXPECT_TRUE(panel->currentDeviceName().isEmpty());

    camera->cameras = {{"Front", "a"}};
    button("refreshBtn")->click();
    // The camera that turns up becomes the current one without being picked.
    EXPECT_EQ(panel->currentDeviceName(), "Front");
}

TEST_F(FaceTrackPanelTest, WithoutRuntimeTheListStaysEmptyAndReplayStillWorks)
{
    // With no runtime at all the refresh button must still work; it finds nothing, and the index
    // is -1.
    makePanel(nullptr);
    button("refreshBtn")->click();
    EXPECT_EQ(deviceList()->count(), 0);
    EXPECT_EQ(panel->currentDeviceIndex(), -1);
    EXPECT_EQ(deviceList()->placeholderText(), QStringLiteral("未找到摄像头"));

    QFile file(QStringLiteral("take.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1,2,0,\r\n");
    file.close();
    // No file has been chosen yet, so the play button asks for one and goes straight on to play
    // the answer.
    RecordingPrompter::current().paths = QStringList{QDir::current().filePath(QStringLiteral("take.csv"))};
    button("PlayFile")->click();
    EXPECT_TRUE(replayView()->isPlaying());
}

TEST_F(FaceTrackPanelTest, PlayWithoutFileAsksForOneAndStaysOffWhenCancelled)
{
    makeScriptedPanel();
    RecordingPrompter &prompter = RecordingPrompter::current();
    prompter.prompts.clear();
    // With no path to give, the prompter's answer counts as a cancelled dialog.
    prompter.paths.clear();
    button("PlayFile")->click();
    // The click itself pressed the button, so it has to be released again when no file comes.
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
    // Only the file's name is shown, without its directory.
    EXPECT_EQ(pathEdit()->text(), "20240102_030405_actorFace.csv");

    RecordingPrompter::current().paths = QStringList{QString()}; // cancelled: the file stays
    button("openFile")->click();
    EXPECT_EQ(pathEdit()->text(), "20240102_030405_actorFace.csv");

    button("PlayFile")->click();
    EXPECT_TRUE(replayView()->isPlaying());
    // The second click stops the replay; the chosen file is kept, so neither click needs a dialog.
    button("PlayFile")->click();
    EXPECT_FALSE(replayView()->isPlaying());
}

TEST_F(FaceTrackPanelTest, FileOverTheLimitIsRefusedWithAWarning)
{
    makeScriptedPanel();
    QFile take(QStringLiteral("take.csv"));
    ASSERT_TRUE(take.open(QIODevice::WriteOnly));
    take.write("1,2,0,\r\n");
    take.close();
    QFile big(QStringLiteral("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte past the limit is the smallest file that is refused. resize() gives it that length
    // without the test having to write the data.
    ASSERT_TRUE(big.resize(ReplayFaceDataManager::kMaxFileBytes + 1));
    big.close();

    RecordingPrompter &prompter = RecordingPrompter::current();
    prompter.paths = QStringList{QDir::current().filePath(QStringLiteral("take.csv"))};
    // A good file is loaded first, so that the test can show it is still the chosen one after the
    // refusal.
    button("openFile")->click();
    prompter.prompts.clear();
    prompter.paths = QStringList{QDir::current().filePath(QStringLiteral("big.csv"))};
    button("openFile")->click();

    EXPECT_EQ(pathEdit()->text(), "take.csv");
    // The list was cleared before the second try, so it holds the dialog for big.csv and then the
    // warning, which names the file and the limit.
    ASSERT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(prompter.prompts[1].kind, "warning");
    EXPECT_TRUE(prompter.prompts[1].text.contains(QStringLiteral("big.csv")));
    EXPECT_TRUE(prompter.prompts[1].text.contains(QStringLiteral("32 MB")));
}

TEST_F(FaceTrackPanelTest, RecordingGoesOnWhileThePanelIsHiddenBehindAnotherTab)
{
    QTabWidget tabs;
    // Supplies the same picture for as long as tracking runs, so the number of frames is open.
    camera->steadyFrame = m_face;
    tabs.addTab(new QWidget, QStringLiteral("front"));
    tabs.addTab(&makeScriptedPanel(), QStringLiteral("face"));
    tabs.show();
    // Makes sure that the view really is hidden, as otherwise the test would prove nothing.
    ASSERT_FALSE(liveView()->isVisible());

    button("recBtn")->click();
    EXPECT_TRUE(waitForFrames(5));
    ASSERT_EQ(recordings().size(), 1);
    // Tracking is still running, so more than five lines may have been written by now.
    EXPECT_GE(readRecording(recordings()[0]).count('\n'), 5);
    // addTab() made the tabs the panel's parent. Without this they would delete it when they go
    // out of scope, and the fixture would be left with a dead panel.
    panel->setParent(nullptr); // the panel belongs to the fixture
}

TEST_F(FaceTrackPanelTest, EveryLineIsOnDiskWhileRecording)
{
    feed(3);
    makeScriptedPanel();
    button("recBtn")->click();
    ASSERT_TRUE(waitForFrames(3));
    ASSERT_EQ(recordings().size(), 1);
    // The file is read while recording is still on, so a line held back in a buffer would be
    // missing here.
    EXPECT_EQ(readRecording(recordings()[0]), QByteArray("100,203,0,110,203,0,120,203,0,\r\n").repeated(3));
}

enum class Step { Start, Rec, CameraLost };

// Two faces are recorded, the steps of `leave` run, one more face is fed and the steps of `resume`
// run. The file's state is checked after each half.
struct LeaveCase
{
    const char *name;
    std::vector<Step> leave;  // after two recorded faces
    bool openAfterLeaving;    // the file is still open then
    std::vector<Step> resume; // then one more face
    bool openAtEnd;
    // One number for each file expected, so the length of the list also checks that no second file
    // was made.
    std::vector<int> lines; // of the files, by name
};

class LeaveRecordingTest : public FaceTrackPanelTest, public ::testing::WithParamInterface<LeaveCase>
{
protected:
    void act(const std::vector<Step> &acts)
    {
        for (Step a : acts) {
            switch (a) {
            case Step::Start:
                button("startBtn")->click();
                break;
            case Step::Rec:
                button("recBtn")->click();
                break;
            case Step::CameraLost:
                camera->add(FaceCameraSession::FrameResult::Lost);
                // The loss is met only when the timer next asks for a picture, so the event loop
                // runs until tracking has ended.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !isTracking(); }, 5000));
                break;
            }
        }
    }
};

// A recording closes at the first face tracked after recording was switched off; while nothing
// is tracked the file stays open, and recording on again goes on in it.
TEST_P(LeaveRecordingTest, FileClosesAtTheNextFaceWithRecordingOff)
{
    const LeaveCase &c = GetParam();
    feed(2);
    makeScriptedPanel();
    button("recBtn")->click();
    ASSERT_TRUE(waitForFrames(2));
    ASSERT_TRUE(recorder().isOpen());

    act(c.leave);
    // The script is empty after two faces, so even with tracking still on no further face can have
    // closed the file yet.
    EXPECT_EQ(recorder().isOpen(), c.openAfterLeaving);
    // Queued before `resume`, so that the face is there when tracking starts again.
    feed(1);
    act(c.resume);
    // The count covers the whole test and not just the present run, so 3 means one face after the
    // first two.
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(recorder().isOpen(), c.openAtEnd);
    std::vector<int> lineCounts;
    for (const QString &file : recordings())
        lineCounts.push_back(readRecording(file).count('\n'));
    // In StopThenRecordAgain the third face goes into the file that is still open, giving {3}. In
    // RecordOffWhileTracking the same face closes the file and is not written, giving {2}. After a
    // lost camera the start button is still down, so that case needs a Start to release it before
    // Rec.
    EXPECT_EQ(lineCounts, c.lines);
}

const LeaveCase kLeaveCases[] = {
    {"StopThenRecordAgain", {Step::Start}, true, {Step::Rec}, true, {3}},
    {"StopThenTrackWithoutRecording", {Step::Start}, true, {Step::Start}, false, {2}},
    {"RecordOffWhileTracking", {Step::Rec}, true, {}, false, {2}},
    {"CameraLostThenRecordAgain", {Step::CameraLost, Step::Start}, true, {Step::Rec}, true, {3}},
};

INSTANTIATE_TEST_SUITE_P(Panel, LeaveRecordingTest, ::testing::ValuesIn(kLeaveCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FaceTrackPanelTest, RecordingAfterAClosedOneGetsANewFile)
{
    feed(2);
    makeScriptedPanel();
    button("recBtn")->click();
    ASSERT_TRUE(waitForFrames(2));
    button("recBtn")->click();
    // This face is tracked with recording off: it closes the first file at two lines and is not
    // written itself.
    feed(1);
    ASSERT_TRUE(waitForFrames(3));
    button("recBtn")->click();
    // The fourth face is the first one after recording went on again, so it opens the second file
    // and is its only line.
    feed(1);
    ASSERT_TRUE(waitForFrames(4));
    std::vector<int> lineCounts;
    for (const QString &file : recordings())
        lineCounts.push_back(readRecording(file).count('\n'));
    // Sorted, so the result does not depend on which of the two files is listed first.
    std::sort(lineCounts.begin(), lineCounts.end());
    EXPECT_EQ(lineCounts, (std::vector<int>{1, 2}));
}

} // namespace
