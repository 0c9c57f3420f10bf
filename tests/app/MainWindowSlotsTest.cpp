// What the window's slots do when their signals arrive: dock toggles, the default layout, the
// action states, the status line and the dialogs of the menus.

#include "MainWindowFixture.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationManagerDock.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationRecordToRaw.h"
#include "animation/AnimationReplay.h"
#include "animation/RawTakeFormat.h"
#include "animation/ReplayedTake.h"
#include "animation/Take.h"
#include "animation/FrameAmendDock.h"
#include "app/AboutStrivora.h"
#include "app/DockSideTitle.h"
#include "app/FaceTrackDock.h"
#include "app/LCDNumber.h"
#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "app/StatusBarWidget.h"
#include "app/TimeLineDock.h"
#include "facetrack/FaceTrackManager.h"
#include "platform/FolderOpener.h"
#include "scene/SceneAnimationManager.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"
#include "setup/ActorOperationsDock.h"
#include "setup/CalibrationNoticeDialog.h"
#include "setup/ConfigureDialog.h"
#include "setup/SelItem.h"
#include "setup/StandPosWidget.h"
#include "setup/UpdateNodeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A shown main window is worked from outside: the tests trigger menu entries by object name, click
// buttons or emit the signals of docks and dialogs, then compare the widgets and scene groups that
// should have followed. The fixture opens the window before each test, and the recording tests
// build on it, setting the mode and calibration of the suit 0 actor through its connection. A
// recording goes from menu entry or button through the recorder to a file, while entries, button
// and recorder must agree. A take may still be being finished after its stop, so a new start waits
// for the recorder.
class MainWindowSlots : public MainWindowFixture
{
protected:
    // The base resets the bus and the prompts first, before a window exists to use them. The
    // window has to be really shown, as several tests ask for visibility or covered regions; if it
    // never shows, the failed ASSERT keeps the test body from running.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        open().show();
        ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    }

    struct Toggle
    {
        QDockWidget *dock;
        const char *action;
    };
    // Pairs each dock with the object name of its menu entry. The pointers belong to the open
    // window, so the list is built anew by each call and must not outlive that window.
    std::vector<Toggle> toggles() const
    {
        return {{child<ActorListDock>(), "actionListAction"},
                {child<ActorOperationsDock>(), "actorDetailAction"},
                {child<TimeLineDock>(), "timeControlAction"},
                {child<FaceTrackDock>(), "action_FaceTrack"},
                {child<AnimationManagerDock>(), "action_recordManager"},
                {child<FrameAmendDock>(), "action_frameAmend"},
                {child<PlotShowerDock>(), "action_Plot"}};
    }
};

TEST_F(MainWindowSlots, CloseButtonAndMenuEntryToggleEachDock)
{
    for (const Toggle &toggle : toggles()) {
        const std::string name = toggle.dock->objectName().toStdString();
        ASSERT_TRUE(toggle.dock->close()) << name; // the dock's close button
        EXPECT_TRUE(toggle.dock->isHidden()) << name;
        EXPECT_FALSE(action(toggle.action)->isChecked()) << name;

        // The close has already unticked the entry, so this first trigger ticks it and shows the
        // dock, and the next one hides it again. Had the entry stayed ticked after the close, the
        // user would have to choose it twice.
        action(toggle.action)->trigger();
        EXPECT_FALSE(toggle.dock->isHidden()) << name;
        EXPECT_TRUE(action(toggle.action)->isChecked()) << name;

        action(toggle.action)->trigger();
        EXPECT_TRUE(toggle.dock->isHidden()) << name << ": a dock behind a tab counts as shown";
        EXPECT_FALSE(action(toggle.action)->isChecked()) << name;
    }
}

// The short docks under the view carry their titles down their side, whole, with buttons that
// close and float them as a dock's own title bar does.
TEST_F(MainWindowSlots, SideTitlesShowTheWholeTitleAndCloseOrFloatTheirDock)
{
    const Toggle sideTitled[] = {{child<TimeLineDock>(), "timeControlAction"},
                                 {child<FrameAmendDock>(), "action_frameAmend"},
                                 {child<PlotShowerDock>(), "action_Plot"}};
    for (const Toggle &toggle : sideTitled) {
        const std::string name = toggle.dock->objectName().toStdString();
        auto *title = qobject_cast<DockSideTitle *>(toggle.dock->titleBarWidget());
        ASSERT_TRUE(title) << name;
        EXPECT_EQ(title->shownTitle(), toggle.dock->windowTitle())
            << name << " is " << toggle.dock->height() << " high";

        title->findChild<QToolButton *>("dockFloatButton")->click();
        EXPECT_TRUE(toggle.dock->isFloating()) << name;
        title->findChild<QToolButton *>("dockFloatButton")->click();
        EXPECT_FALSE(toggle.dock->isFloating()) << name;
        title->findChild<QToolButton *>("dockCloseButton")->click();
        EXPECT_TRUE(toggle.dock->isHidden()) << name;
        EXPECT_FALSE(action(toggle.action)->isChecked()) << name;
    }
}

TEST_F(MainWindowSlots, DockBehindATabCountsAsShown)
{
    auto *faces = child<FaceTrackDock>();
    // The case depends on this: no part of the dock can be seen, and still it is not hidden and
    // its entry is ticked. A slot that went by what can be seen would show the dock at the first
    // trigger instead of hiding it.
    ASSERT_TRUE(faces->visibleRegion().isEmpty()) << "covered by the actor panel's tab";
    ASSERT_TRUE(action("action_FaceTrack")->isChecked());
    action("action_FaceTrack")->trigger(); // checkable: it unchecks itself first
    EXPECT_TRUE(faces->isHidden());
    EXPECT_FALSE(action("action_FaceTrack")->isChecked());
    action("action_FaceTrack")->trigger();
    EXPECT_FALSE(faces->isHidden());
    EXPECT_TRUE(action("action_FaceTrack")->isChecked());
}

TEST_F(MainWindowSlots, DefaultLayoutRestoresEveryDock)
{
    child<TimeLineDock>()->setFloating(true);
    child<PlotShowerDock>()->close();
    // removeDockWidget also hides the dock, so the reset has to show it again as well as move it
    // back to the left.
    window->removeDockWidget(child<ActorListDock>());
    window->addDockWidget(Qt::RightDockWidgetArea, child<ActorListDock>());
    child<FaceTrackDock>()->setFloating(true);

    action("resetWindowAction")->trigger();
    const struct
    {
        QDockWidget *dock;
        Qt::DockWidgetArea area;
    } places[] = {{child<ActorListDock>(), Qt::LeftDockWidgetArea},
                  {child<ActorOperationsDock>(), Qt::RightDockWidgetArea},
                  {child<FaceTrackDock>(), Qt::RightDockWidgetArea},
                  {child<TimeLineDock>(), Qt::BottomDockWidgetArea},
                  {child<PlotShowerDock>(), Qt::BottomDockWidgetArea}};
    for (const auto &place : places) {
        const std::string name = place.dock->objectName().toStdString();
        EXPECT_EQ(window->dockWidgetArea(place.dock), place.area) << name;
        EXPECT_FALSE(place.dock->isFloating()) << name;
        EXPECT_FALSE(place.dock->isHidden()) << name;
    }
    // The dock asked about is left out of the result, so 2 means a tab group of three.
    EXPECT_EQ(window->tabifiedDockWidgets(child<ActorOperationsDock>()).size(), 2);
    // The table of places covers five docks; this also checks the entries of the two it leaves
    // out.
    for (const Toggle &toggle : toggles())
        EXPECT_TRUE(action(toggle.action)->isChecked()) << toggle.action;
}

TEST_F(MainWindowSlots, StatusLineMirrorsTheTemporaryMessage)
{
    auto *label = child<StatusBarWidget>()->findChild<QLabel *>("MsgLable");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("就绪"));
    // No device is on the bus, so both boxes start unticked. They are indicators and stay
    // disabled, which keeps a click from changing what they say.
    for (const char *name : {"chargeStatusCheck", "usbStatusCheck"}) {
        auto *box = child<StatusBarWidget>()->findChild<QCheckBox *>(name);
        ASSERT_TRUE(box) << name;
        EXPECT_FALSE(box->isEnabled()) << name;
        EXPECT_FALSE(box->isChecked()) << name;
    }
    EXPECT_EQ(child<StatusBarWidget>()->findChild<QCheckBox *>("usbStatusCheck")->text(), "0");

    action("action_open")->showStatusText(window.get()); // hovering "打开(&O)"
    EXPECT_EQ(label->text(), QStringLiteral("打开一个文件"));
    window->statusBar()->clearMessage();
    // Clearing leaves the label empty and does not bring back the starting text: the label follows
    // the status bar's message even when that is empty.
    EXPECT_EQ(label->text(), QString());
}

TEST_F(MainWindowSlots, ExportAndSaveEntriesFollowTheirDocks)
{
    // Each signal is sent with true and then with false, so an entry that never changes cannot
    // pass. The one export signal governs two entries.
    emit child<AnimationManagerDock>()->sendExportStatus(true);
    EXPECT_TRUE(action("action_Export")->isEnabled());
    EXPECT_TRUE(action("action_ExportTime")->isEnabled());
    emit child<AnimationManagerDock>()->sendExportStatus(false);
    EXPECT_FALSE(action("action_Export")->isEnabled());
    EXPECT_FALSE(action("action_ExportTime")->isEnabled());

    emit child<FrameAmendDock>()->sigSetFramesAmend(true);
    EXPECT_TRUE(action("action_SaveFramesAmend")->isEnabled());
    emit child<FrameAmendDock>()->sigSetFramesAmend(false);
    EXPECT_FALSE(action("action_SaveFramesAmend")->isEnabled());
}

TEST_F(MainWindowSlots, GravityEntryShowsAndHidesEveryMarker)
{
    osg::ref_ptr<osg::Group> markers = window->findChild<ViewerWidget *>()->getGravityGroup();
    action("Gravity")->trigger();
    // The mask sits on the group: with 0, scene traversals pass over it and the markers below it
    // at once, with no need to touch them one by one.
    EXPECT_EQ(markers->getNodeMask(), 1u);
    action("Gravity")->trigger();
    EXPECT_EQ(markers->getNodeMask(), 0u);
}

TEST_F(MainWindowSlots, TrajectoryEntryClearsAndShowsTheTracks)
{
    auto *view = window->findChild<ViewerWidget *>();
    // An empty group gives the marker group something to lose: it must still be there after the
    // tracks are switched on and be gone after they are switched off, so the clearing belongs to
    // the second trigger.
    view->getMarkerGroup()->addChild(new osg::Group);
    action("MoveTrajectory")->trigger();
    EXPECT_EQ(view->getTrackGroup()->getNodeMask(), 1u);
    EXPECT_EQ(view->trajectoryOn, 1);
    EXPECT_EQ(view->getMarkerGroup()->getNumChildren(), 1u);
    action("MoveTrajectory")->trigger();
    EXPECT_EQ(view->getTrackGroup()->getNodeMask(), 0u);
    EXPECT_EQ(view->trajectoryOn, 0);
    EXPECT_EQ(view->getMarkerGroup()->getNumChildren(), 0u);
}

TEST_F(MainWindowSlots, CurrentActorReachesTheActorPanel)
{
    emit child<ActorListDock>()->suitSelected(7, QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(child<ActorOperationsDock>()->suitNumber, 7u);
    EXPECT_EQ(child<ActorOperationsDock>()->actorName, QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(child<ActorOperationsDock>()->windowTitle(), QStringLiteral("Actor1(Live)"));

    // The notice has to carry the suit that is current, so the selection comes first: with 7
    // selected above, the dialog must hold 7 too.
    action("nodeCalibrationAction")->trigger();
    auto *notice = window->findChild<CalibrationNoticeDialog *>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->suitNumber, 7u);
    EXPECT_TRUE(notice->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(MainWindowSlots, HelpMenuOpensAboutFirmwareAndGuide)
{
    action("action_About")->trigger();
    AboutStrivora *about = window->findChild<AboutStrivora *>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isModal());
    // QPointer turns null when the dialog is destroyed, whereas the plain pointer would dangle and
    // tell nothing.
    QPointer<AboutStrivora> first(about);
    about->close();
    // Closing only posts the deletion, which then waits for an event loop. Sending the deferred
    // deletes here carries it out at once, so the next findChild cannot return the old dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "deletes itself when closed";
    action("action_About")->trigger();
    EXPECT_TRUE(window->findChild<AboutStrivora *>()) << "each use makes a new one";

    auto *firmware = child<UpdateNodeDialog>();
    QSignalSpy opened(firmware, &UpdateNodeDialog::updateNodeDialogOpen);
    action("action_Update")->trigger();
    EXPECT_TRUE(firmware->isVisible());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().front().toBool(), true);

    QString shown;
    FolderOpener::setOpener([&](const QString &folder) {
        shown = folder;
        return true;
    });
    action("guideLinesAction")->trigger();
    // The opener captures a local variable by reference, so it is taken away again before that
    // variable goes out of scope.
    FolderOpener::setOpener({});
    EXPECT_EQ(shown, QDir::currentPath() + QStringLiteral("/help"));
}

TEST_F(MainWindowSlots, OptionsDialogsSavedKeysReachTheMenus)
{
    action("action_Operations")->trigger();
    auto *options = window->findChild<ConfigureDialog *>();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());

    // The file is changed while the dialog is open, and the signal is what makes the window take
    // up the new keys. Entry 0 of the map names the section FileKeys, and entry 0 of that section
    // is the key of action_open.
    work.writeConfig("[IndexMenuMap]\n0=FileKeys\n[FileKeys]\n0=Ctrl+Shift+O\n");
    emit options->shortcutKeysSaved();
    EXPECT_EQ(action("action_open")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
}

TEST_F(MainWindowSlots, FaceTrackPanelIsTheDocksContent)
{
    auto *dock = child<FaceTrackDock>();
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("面部追踪"));
    QWidget *panel = dock->widget();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), "FaceTrackDlg");
    EXPECT_FALSE(panel->isWindow()) << "never a window of its own";
    // Brought to the front first, because the panel's own visibility is checked from here on and
    // another dock's tab may cover it.
    dock->raise();
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    action("action_FaceTrack")->trigger();
    EXPECT_FALSE(panel->isVisible());
    action("action_FaceTrack")->trigger();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(MainWindowSlots, ReplayClockPlaysAsTheTimeLineSays)
{
    auto *timeLine = child<TimeLineDock>();
    auto *display = timeLine->findChild<LCDNumber *>();
    auto *speeds = timeLine->findChild<QComboBox *>(QStringLiteral("_playSpeedCom"));
    ASSERT_TRUE(display && speeds);
    // Choosing an index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the next line sends it.
    speeds->setCurrentIndex(1); // "0.5X"
    emit speeds->activated(1);
    timeLine->findChild<QToolButton *>(QStringLiteral("_forwardPlayBtn"))->click();

    // Half a second of scene time, at the time line's half speed: a quarter second of the take.
    SceneAnimationManager *clock = window->findChild<ViewerWidget *>()->getSceneAnimationManager().get();
    clock->update(clock->latestUpdateTime() + 0.5);
    // 0.5 s of scene time at half speed is 0.25 s of the take, so 15 on the display means 60
    // frames per second. One frame either way is allowed.
    EXPECT_NEAR(display->frameValue(), 15.0f, 1.0f);
    emit timeLine->stopAnimation();
}

TEST_F(MainWindowSlots, ShowPlotReplacesTheFirstAreasSourceOnly)
{
    auto *plots = child<PlotShowerDock>();
    const SelItem kept = SelItem::make(SelItem::Joint, 4, 0, QStringLiteral("Actor1(Live)"));
    for (int area = 1; area < PlotShowerDock::AreaCount; ++area)
        plots->plotArea(area)->setSelection(kept);
    // The dock starts shown, so one trigger hides it; showPlot must then bring it back and tick
    // its entry by itself.
    action("action_Plot")->trigger();
    ASSERT_TRUE(plots->isHidden());

    const SelItem shown = SelItem::make(SelItem::SkeletonSegment, 3, 0, QStringLiteral("Actor1(Live)"));
    window->showPlot(shown);
    EXPECT_EQ(plots->plotArea(0)->selection().encode(), shown.encode());
    EXPECT_TRUE(plots->plotArea(0)->plotWidget());
    for (int area = 1; area < PlotShowerDock::AreaCount; ++area)
        EXPECT_EQ(plots->plotArea(area)->selection().encode(), kept.encode()) << area;
    EXPECT_FALSE(plots->isHidden());
    EXPECT_TRUE(plots->isRunning());
    EXPECT_TRUE(action("action_Plot")->isChecked());
}

// The record entries and the time line's record button, with the placeholder actor of suit 0
// as the one live actor.
class MainWindowRecording : public MainWindowSlots
{
protected:
    // Mode and calibration are set apart from each other, so a test can build combinations that
    // must be refused. It needs the item of suit 0, and a failed ASSERT ends only this helper, not
    // the test.
    void setActor(int mode, int calibrated)
    {
        const QSharedPointer<ModelConnection> connection =
            child<ActorListDock>()->getActorItem(0)->getConnection().toStrongRef();
        ASSERT_TRUE(connection);
        connection->setMode(mode);
        connection->getActorModel()->setCalibrated(calibrated);
    }
    QToolButton *recordButton() const { return child<TimeLineDock>()->findChild<QToolButton *>("_recordBtn"); }
    QPushButton *backToOrigin() const
    {
        return child<ActorOperationsDock>()->standPosWidget()->findChild<QPushButton *>("PB_backToOrigin");
    }
    AnimationRecordManage &recorder() const { return *AppContext::instance()->animationRecordManage; }
    // Entries and button as a recording that runs (true) or not.
    void expectRecording(bool on, const char *when) const
    {
        // Everything is read at once, with no wait, so a caller has to wait first where the
        // recorder may still be busy with the previous take. The two menu entries must be
        // opposite, so that at any time just one of start and stop is offered.
        EXPECT_EQ(recorder().isRecording(), on) << when;
        EXPECT_EQ(action("RecordMotionAct")->isEnabled(), !on) << when;
        EXPECT_EQ(action("EndRecordAct")->isEnabled(), on) << when;
        EXPECT_EQ(recordButton()->isChecked(), on) << when;
        EXPECT_EQ(backToOrigin()->isEnabled(), !on) << when << ": the recorded root would jump";
    }
};

TEST_F(MainWindowRecording, RecordingBecomesPossibleAtTheEndOfACalibration)
{
    EXPECT_FALSE(action("RecordMotionAct")->isEnabled());
    EXPECT_FALSE(recordButton()->isEnabled());
    // Emitted by hand in place of a real calibration. No actor has been given a mode here, so the
    // signal alone must open both ways to record.
    emit child<ActorOperationsDock>()->standPosWidget()->startStandarding();
    EXPECT_TRUE(action("RecordMotionAct")->isEnabled());
    EXPECT_TRUE(recordButton()->isEnabled());
    EXPECT_FALSE(action("EndRecordAct")->isEnabled());
}

// While the view shows the takes the live actors ignore their frames: recording is not offered
// there (F1 and the button did nothing, silently), and comes back with the live actors.
TEST_F(MainWindowRecording, RecordingIsOfferedOnlyWithTheLiveActorsShown)
{
    AnimationReplay *replay = AppContext::instance()->animationReplay;
    // Mind the argument: false shows the takes, true the live actors. Going there and back before
    // a calibration must not enable recording on the way.
    ASSERT_TRUE(replay->setReplayMode(false));
    ASSERT_TRUE(replay->setReplayMode(true));
    EXPECT_FALSE(action("RecordMotionAct")->isEnabled()) << "not before a calibration";
    EXPECT_FALSE(recordButton()->isEnabled());

    emit child<ActorOperationsDock>()->standPosWidget()->startStandarding();
    setActor(ModelConnection::Bone, 1);
    // The actor is calibrated and in the mode that records, so the change of view alone is what
    // disables the entries.
    ASSERT_TRUE(replay->setReplayMode(false));
    EXPECT_FALSE(action("RecordMotionAct")->isEnabled());
    EXPECT_FALSE(recordButton()->isEnabled());
    action("RecordMotionAct")->trigger();
    EXPECT_FALSE(recorder().isRecording());
    // A calibration that ends while the takes are shown offers nothing yet.
    emit child<ActorOperationsDock>()->standPosWidget()->startStandarding();
    EXPECT_FALSE(action("RecordMotionAct")->isEnabled());
    EXPECT_FALSE(recordButton()->isEnabled());

    // Coming back enables both without a new calibration, so the window has to remember that one
    // has ended.
    ASSERT_TRUE(replay->setReplayMode(true));
    EXPECT_TRUE(action("RecordMotionAct")->isEnabled());
    EXPECT_TRUE(recordButton()->isEnabled());
    EXPECT_FALSE(action("EndRecordAct")->isEnabled());
}

// A start with no calibrated actor records nothing, so the window does not pretend to record.
// An actor being calibrated again stands still until the calibration ends: the user is told to
// wait, instead of getting a take without frames.
TEST_F(MainWindowRecording, StartWithoutACalibratedActorChangesNothing)
{
    emit child<ActorOperationsDock>()->standPosWidget()->startStandarding();
    const QString wait = QStringLiteral("正在校准中，请等待校准执行完成，再开始录制!");
    // The last field says whether the user is asked to wait. In these rows that holds just for Raw
    // on an actor already calibrated; the others are refused in silence. None may record, since
    // that takes Bone and a calibrated actor together, as the next test sets them.
    const struct
    {
        int mode;
        int calibrated;
        bool told;
    } actors[] = {{ModelConnection::Idle, 0, false},
                  {ModelConnection::Bone, 0, false},
                  {ModelConnection::Idle, 1, false},
                  {ModelConnection::Raw, 1, true}};
    auto &prompts = RecordingPrompter::current().prompts;
    for (const auto &actor : actors) {
        setActor(actor.mode, actor.calibrated);
        prompts.clear();
        action("RecordMotionAct")->trigger();
        expectRecording(false, "from the menu");
        recordButton()->click();
        expectRecording(false, "from the button");
        // A row that tells the user gives two prompts, one from the menu and one from the button.
        // The list is emptied before each row, so the counts do not add up.
        EXPECT_EQ(prompts.size(), actor.told ? 2 : 0) << "mode " << actor.mode;
        for (const auto &prompt : prompts)
            EXPECT_EQ(prompt.text, wait);
    }
    // A refused start must not leave even an empty file behind.
    EXPECT_TRUE(QDir(QStringLiteral("ExportAnimation")).entryList({"*.RAW"}).isEmpty());
}

TEST_F(MainWindowRecording, EveryStopResetsEntriesAndButton)
{
    emit child<ActorOperationsDock>()->standPosWidget()->startStandarding();
    setActor(ModelConnection::Bone, 1);

    action("RecordMotionAct")->trigger();
    expectRecording(true, "started from the menu");
    action("EndRecordAct")->trigger();
    expectRecording(false, "stopped from the menu");

    // The stop may return before the take is finished, and a new start needs the recorder free
    // again, so each further round waits here first.
    ASSERT_TRUE(waitFor([&] { return recordButton()->isEnabled() && !recorder().isRecording(); }));
    recordButton()->click();
    ASSERT_TRUE(waitFor([&] { return recorder().isRecording(); })) << "the previous take is still being finished";
    expectRecording(true, "started from the button");
    recordButton()->click();
    expectRecording(false, "stopped from the button");

    // The recorder stops by itself at its time limit, on this thread, as the user would.
    ASSERT_TRUE(waitFor([&] { return !recorder().isRecording(); }));
    action("RecordMotionAct")->trigger();
    ASSERT_TRUE(waitFor([&] { return recorder().isRecording(); }));
    recorder().stopRecord();
    expectRecording(false, "stopped by the recorder");

    // The way out of the program finishes a recording that runs.
    ASSERT_TRUE(waitFor([&] { return recordButton()->isEnabled() && !recorder().isRecording(); }));
    action("RecordMotionAct")->trigger();
    ASSERT_TRUE(waitFor([&] { return recorder().isRecording(); }));
    expectRecording(true, "started again");
    recorder().finishRecording();
    expectRecording(false, "finished on the way out");
    // Four files for four stops: from the menu, the button, the recorder and the way out. The wait
    // allows for the last one appearing late.
    ASSERT_TRUE(waitFor([&] { return QDir(QStringLiteral("ExportAnimation")).entryList({"*.RAW"}).size() == 4; }));
}

// Record and stop at once: the take holds no frame. Opening it in the recording-file dock gives
// an empty take, on a time line that goes on working (it crashed the program).
TEST_F(MainWindowRecording, TakeStoppedBeforeItsFirstFrameOpensAsAnEmptyTake)
{
    emit child<ActorOperationsDock>()->standPosWidget()->startStandarding();
    setActor(ModelConnection::Bone, 1);
    // Made before the start, so that the announcement of the finished take cannot be missed.
    QSignalSpy announced(recorder().writer(), &AnimationRecordToRaw::sendAnimationName);
    // No event runs between start and stop, so no frame is drawn into the take.
    action("RecordMotionAct")->trigger();
    ASSERT_TRUE(recorder().isRecording());
    action("EndRecordAct")->trigger();
    ASSERT_TRUE(waitFor([&] { return announced.size() == 1; }));
    // Made absolute, as the dock's paths are below: a relative and an absolute spelling of the
    // same file would not match as strings.
    const QString empty = QFileInfo(announced[0][0].toString()).absoluteFilePath();
    Take recorded;
    takeio::ReadError error;
    ASSERT_TRUE(recorded.readRecording(QFile::encodeName(empty).toStdString(), error)) << error.message;
    ASSERT_TRUE(recorded.recordedFrames().empty());

    auto *files = child<AnimationManagerDock>();
    auto *tree = files->findChild<QTreeWidget *>();
    QTreeWidgetItem *row = nullptr;
    // Searches the list anew at each poll, since the row may appear later, and keeps the row once
    // it is found.
    const auto listed = [&] {
        for (int i = 0; i < tree->topLevelItemCount() && !row; ++i) {
            if (QFileInfo(AnimationManagerDock::pathOf(tree->topLevelItem(i))).absoluteFilePath() == empty)
                row = tree->topLevelItem(i);
        }
        return row != nullptr;
    };
    ASSERT_TRUE(waitFor(listed)) << "the dock lists the take";
    // onOpenAnimation takes no argument and works on the current row, so the choice has to come
    // first.
    tree->setCurrentItem(row);
    files->onOpenAnimation();
    const ReplayedTake *take = AppContext::instance()->animationReplay->currentTake();
    ASSERT_TRUE(take);
    EXPECT_TRUE(take->take().convertedFrames().empty());
    EXPECT_TRUE(RecordingPrompter::current().prompts.isEmpty());

    // The time line plays, steps and seeks over it while the views go on drawing.
    auto *timeLine = child<TimeLineDock>();
    EXPECT_EQ(timeLine->playRangeEnd(), 0.0f);
    SceneAnimationManager *clock = window->findChild<ViewerWidget *>()->getSceneAnimationManager().get();
    for (const char *button : {"_forwardPlayBtn", "_forAddFrameBtn", "_toPlayEndBtn", "_backwordPlayBtn",
                               "_backReduceFrameBtn", "_toPlayStartBtn"}) {
        SCOPED_TRACE(button);
        auto *control = timeLine->findChild<QToolButton *>(QLatin1String(button));
        ASSERT_TRUE(control);
        control->click();
        // Moves the scene clock on by half a second after each click, so that a play button has
        // time to advance over a range whose end is 0. The wait after it never succeeds: it just
        // runs the event loop for 50 ms, in which the views can draw.
        clock->update(clock->latestUpdateTime() + 0.5);
        waitFor([] { return false; }, 50);
    }
    emit timeLine->stopAnimation();
    // A seek to 10 lies beyond the range, which ends at 0. The play list must still hold the one
    // take afterwards.
    timeLine->onSendSliderStep(10.0f);
    EXPECT_EQ(files->playList().size(), 1);
}

TEST_F(MainWindowRecording, RecorderWarningsReachTheUser)
{
    // The warning is raised through the recorder's own signal, with no recording needed. The
    // fixture cleared the prompts, so a size of 1 means that it was shown once, neither lost nor
    // doubled.
    emit recorder().sigRecordWarning(QStringLiteral("录制失败"));
    const auto &prompts = RecordingPrompter::current().prompts;
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.front().kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.front().text, QStringLiteral("录制失败"));
}

} // namespace
