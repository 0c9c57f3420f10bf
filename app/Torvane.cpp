#include "app/Torvane.h"

#include "actor/ActorModel.h"
#include "actor/ActorRecorder.h"
#include "actor/AppContext.h"
#include "actor/DebugOutputLog.h"
#include "actor/SettingsFile.h"
#include "actor/UdpSocket.h"
#include "animation/AnimationManagerDock.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "animation/ExportFileDialog.h"
#include "animation/FrameAmendDock.h"
#include "animation/exportData.h"
#include "app/DockSideTitle.h"
#include "app/FaceTrackDock.h"
#include "app/PlotShowerDock.h"
#include "app/StatusBarWidget.h"
#include "app/TimeLineDock.h"
#include "app/VersionTexts.h"
#include "device/dvusb.h"
#include "platform/Prompter.h"
#include "platform/WorkerJob.h"
#include "scene/MainView.h"
#include "scene/SceneAnimationManager.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"
#include "setup/ActorOperationsDock.h"
#include "setup/CalibrationNoticeDialog.h"
#include "setup/MenuShortcuts.h"
#include "setup/StandPosWidget.h"
#include "setup/UpdateNodeDialog.h"
#include "setup/kinematicsTreeView.h"

#include "ui_Torvane.h"

#include <QApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

Torvane::Torvane(QWidget *) : QMainWindow(nullptr), ui(std::make_unique<Ui_TorvaneClass>())
{
    ui->setupUi(this);
    createComponents();
    registerTypesAndConnect();
    viewerWidget->loadDefaultModel(QStringLiteral("Resources/Models/KaActorRig.fbx"));
    usb->initUSB();
    actorListDock->createLiveActor(0); // the placeholder until the first suit is reported
    showCalibrationNoticeIfNeeded();
    // Told once the window is up, over it.
    QTimer::singleShot(0, this, &Torvane::warnOfShortcutClashes);
}

Torvane::~Torvane()
{
    finishWorkers();
    usb.reset(); // no read thread reaches an actor any more
    mainView->setReplay(nullptr);
    viewerWidget->getSceneAnimationManager()->setPlaybackControls(nullptr); // the views may outlive the time line
    mainView->setCameraFollow(nullptr);
    AppContext *context = AppContext::instance();
    context->mainWindow = nullptr;
    context->debugOutputLog = nullptr;
    context->mainView = nullptr;
    context->viewerWidget = nullptr;
    context->dvusb = nullptr;
    context->actorListDock = nullptr;
    context->statusBar = nullptr;
    context->animationRecordManage = nullptr;
    context->timeLineDock = nullptr;
    context->animationReplay = nullptr;
    context->exportData = nullptr;
    context->actorOperationsDock = nullptr;
    context->udpSocket = nullptr;
    context->animationManagerDock = nullptr;
    context->frameAmendDock = nullptr;
}

void Torvane::createComponents()
{
    AppContext *context = AppContext::instance();
    context->mainWindow = this;
    setDockOptions(AllowNestedDocks | AllowTabbedDocks);

    debugOutputLog = std::make_unique<DebugOutputLog>();
    context->debugOutputLog = debugOutputLog.get();

    mainView = new MainView(this);
    context->mainView = mainView;
    viewerWidget = mainView->viewerWidget;
    context->viewerWidget = viewerWidget;

    usb = std::make_unique<dvusb>();
    context->dvusb = usb.get();

    actorListDock = new ActorListDock(usb.get(), this);
    context->actorListDock = actorListDock;
    mainView->setCameraFollow(actorListDock);

    faceTrackDock = new FaceTrackDock(this);

    statusBarWidget = new StatusBarWidget(this);
    context->statusBar = ui->statusBar;
    ui->statusBar->addPermanentWidget(statusBarWidget, 300);

    recorder = std::make_unique<AnimationRecordManage>();
    context->animationRecordManage = recorder.get();
    startWorker(recorder.get(), recordThread);

    timeLineDock = new TimeLineDock(this);
    context->timeLineDock = timeLineDock;

    plotShowerDock = new PlotShowerDock(this);

    replay = std::make_unique<AnimationReplay>();
    context->animationReplay = replay.get();
    mainView->setReplay(replay.get());
    startWorker(replay.get(), replayThread);

    exporter = std::make_unique<exportData>();
    context->exportData = exporter.get();
    startWorker(exporter.get(), exportThread);

    actorOperationsDock = new ActorOperationsDock(this);
    context->actorOperationsDock = actorOperationsDock;
    connect(actorListDock, &ActorListDock::suitSelected, actorOperationsDock, &ActorOperationsDock::onCurrentActor);

    udpSocket = std::make_unique<UdpSocket>();
    context->udpSocket = udpSocket.get();
    // What every live actor's update publishes to, from the placeholder on.
    actorListDock->setActorPublishers(ActorPublishers(viewerWidget->getActorScene(), udpSocket.get(), recorder.get(),
                                                      debugOutputLog.get()));

    updateNodeDialog = new UpdateNodeDialog(this);
    updateNodeDialog->hide();

    animationManagerDock = new AnimationManagerDock(this);
    context->animationManagerDock = animationManagerDock;

    frameAmendDock = new FrameAmendDock(this);
    context->frameAmendDock = frameAmendDock;
    connect(timeLineDock, &TimeLineDock::sigCurPlayFrameNoRange, frameAmendDock, &FrameAmendDock::onSetPlayFrameRange);
    connect(timeLineDock, &TimeLineDock::setPlayTimeToAmend, frameAmendDock, &FrameAmendDock::onCurFrameTime);
    connect(frameAmendDock, &FrameAmendDock::sigSetCurFrameTime, timeLineDock,
            qOverload<float>(&TimeLineDock::onSetCurrentPlayTime));

    // The docks under the view are short: their titles run down their side in upright characters.
    for (QDockWidget *dock : findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dock->features() & QDockWidget::DockWidgetVerticalTitleBar)
            new DockSideTitle(dock);
    }

    for (QAction *action : {ui->action_Export, ui->action_ExportTime, ui->EndRecordAct, ui->RecordMotionAct})
        action->setEnabled(false);
    for (QAction *toggle : {ui->actionListAction, ui->actorDetailAction, ui->timeControlAction, ui->action_FaceTrack,
                            ui->action_Plot, ui->action_frameAmend, ui->action_recordManager})
        toggle->setChecked(true);
    loadMenuShortcuts();

    layOutDocks();
    setCentralWidget(mainView);
    actorOperationsDock->raise();

    setWindowTitle(QString::fromStdString(productTitleString()));
    setWindowState(Qt::WindowMaximized);
}

bool Torvane::event(QEvent *event)
{
    // A press on the window itself, not on a child, is on the edge between docks: from now on
    // the user sizes them.
    if (event->type() == QEvent::MouseButtonPress)
        m_defaultLayoutKept = false;
    return QMainWindow::event(event);
}

void Torvane::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The default layout follows the window's size once it is shown, maximised included. Not
    // before: laid out at the size the window has before it is maximised, the side docks would
    // be squeezed, and would stay so.
    if (m_defaultLayoutKept && isVisible())
        giveTheViewHalfTheHeight();
}

void Torvane::giveTheViewHalfTheHeight()
{
    if (plotShowerDock->isHidden() || plotShowerDock->isFloating()) {
        m_defaultLayoutKept = false;
        return;
    }
    layout()->activate();
    const int surplus = mainView->height() - (height() + 1) / 2;
    resizeDocks({plotShowerDock}, {plotShowerDock->height() + surplus}, Qt::Vertical);
    layout()->activate(); // now, not at the next event: the next resize measures this one
}

void Torvane::layOutDocks()
{
    addDockWidget(Qt::LeftDockWidgetArea, actorListDock);
    addDockWidget(Qt::RightDockWidgetArea, actorOperationsDock);
    addDockWidget(Qt::BottomDockWidgetArea, timeLineDock);
    splitDockWidget(timeLineDock, frameAmendDock, Qt::Vertical);
    splitDockWidget(frameAmendDock, plotShowerDock, Qt::Vertical);
    tabifyDockWidget(actorOperationsDock, animationManagerDock);
    tabifyDockWidget(animationManagerDock, faceTrackDock);
}

void Torvane::registerTypesAndConnect()
{
    // Before any connection: these cross from the USB library's threads, queued.
    qRegisterMetaType<SensorFrame>("SensorFrame");
    qRegisterMetaType<MotionCaptureSuit_Property>("MotionCaptureSuit_Property");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<std::vector<MotionCaptureSuit::DVK7SensorStatus>>(
        "std::vector<MotionCaptureSuit::DVK7SensorStatus>");

    connect(timeLineDock, &TimeLineDock::timeLineDockClose, this, &Torvane::onTimeLineControl);
    connect(faceTrackDock, &FaceTrackDock::faceTrackDockClose, this, &Torvane::onFaceTrackControl);
    connect(actorListDock, &ActorListDock::sigActorListDockClose, this, &Torvane::onControlActorList);
    connect(actorOperationsDock, &ActorOperationsDock::actorOperatorDockClose, this, &Torvane::onActorDetailsControl);
    connect(animationManagerDock, &AnimationManagerDock::sigAnimationManagerDockClose, this,
            &Torvane::onRecordManagerAction);
    connect(frameAmendDock, &FrameAmendDock::sigFrameAmendDockClose, this, &Torvane::onFrameAmendDockAction);
    connect(plotShowerDock, &PlotShowerDock::sigPlotShowerDockClose, this, &Torvane::onActionPlot);

    connect(ui->exitAction, &QAction::triggered, this, &Torvane::onExit);
    connect(ui->actionListAction, &QAction::triggered, this, &Torvane::onControlActorList);
    connect(ui->action_FaceTrack, &QAction::triggered, this, &Torvane::onFaceTrackControl);
    connect(ui->action_recordManager, &QAction::triggered, this, &Torvane::onRecordManagerAction);
    connect(ui->action_frameAmend, &QAction::triggered, this, &Torvane::onFrameAmendDockAction);
    connect(ui->action_open, &QAction::triggered, animationManagerDock, &AnimationManagerDock::onOpenAction);
    connect(ui->action_About, &QAction::triggered, this, &Torvane::onAboutStrivora);
    connect(ui->guideLinesAction, &QAction::triggered, this, &Torvane::onUsageGuideLines);
    connect(ui->action_Update, &QAction::triggered, this, &Torvane::onUpdateNodes);
    connect(ui->resetWindowAction, &QAction::triggered, this, &Torvane::onDefaultLayout);
    connect(ui->timeControlAction, &QAction::triggered, this, &Torvane::onTimeLineControl);
    connect(ui->actorDetailAction, &QAction::triggered, this, &Torvane::onActorDetailsControl);
    connect(ui->nodeCalibrationAction, &QAction::triggered, this, &Torvane::onMagneticCalibration);
    connect(ui->action_Export, &QAction::triggered, animationManagerDock, &AnimationManagerDock::onExportFile);
    connect(ui->action_ExportTime, &QAction::triggered, animationManagerDock, &AnimationManagerDock::onExportTimeFile);
    connect(ui->action_SaveFramesAmend, &QAction::triggered, frameAmendDock, &FrameAmendDock::onSaveFramesAmendToFile);
    connect(ui->action_Operations, &QAction::triggered, this, &Torvane::onSetOperations);
    connect(ui->actionTestAction, &QAction::triggered, this, &Torvane::onTestActionTriger);
    connect(ui->action_Plot, &QAction::triggered, this, &Torvane::onActionPlot);
    connect(ui->statusBar, &QStatusBar::messageChanged, statusBarWidget, &StatusBarWidget::onStatusMsgChanged);
    connect(usb.get(), &dvusb::newSuitCreated, actorListDock, &ActorListDock::onNewSuitCreated);
    connect(usb.get(), &dvusb::deviceCountsChanged, statusBarWidget, &StatusBarWidget::onDeviceStatusChanged);
    connect(ui->standardizingAct, &QAction::triggered, actorOperationsDock, &ActorOperationsDock::onStartStandard);
    connect(ui->RecordMotionAct, &QAction::triggered, this, &Torvane::onStartRecord);
    connect(ui->EndRecordAct, &QAction::triggered, this, &Torvane::onStopRecord);
    connect(ui->MoveTrajectory, &QAction::triggered, this, &Torvane::onMoveTrajectory);
    connect(ui->Gravity, &QAction::triggered, this, &Torvane::onGravity);

    SceneAnimationManager *clock = viewerWidget->getSceneAnimationManager().get();
    connect(clock, &SceneAnimationManager::currentUpdateTime, timeLineDock,
            qOverload<double>(&TimeLineDock::onSetCurrentPlayTime));
    connect(timeLineDock, &TimeLineDock::stopAnimation, clock, &SceneAnimationManager::stopPlayAnimation);
    connect(timeLineDock, &TimeLineDock::setPlayTime, clock, &SceneAnimationManager::setAnimationAtTime);
    connect(timeLineDock, &TimeLineDock::setplayData, clock, &SceneAnimationManager::setPlayData);
    connect(timeLineDock, &TimeLineDock::setPlayModel, clock, &SceneAnimationManager::setPlayModel);
    // The clock reads the speed, rate, range and loop switch from the time line at every update.
    clock->setPlaybackControls(timeLineDock);
    connect(timeLineDock, &TimeLineDock::setStartRecord, this, &Torvane::onSetRecordBtnStatus);
    connect(frameAmendDock, &FrameAmendDock::sigSetFramesAmend, this, &Torvane::onSetFramesAmendFlag);
    connect(replay.get(), &AnimationReplay::currentAnimationTotalTime, timeLineDock,
            &TimeLineDock::onSetCurAnimationRange);
    connect(animationManagerDock, &AnimationManagerDock::sendExportStatus, this, &Torvane::onSetExportFileStatus);
    connect(actorOperationsDock->standPosWidget(), &StandPosWidget::startStandarding, this,
            &Torvane::onStartStandarding);
    connectRecorder();
    connectTakes();
}

void Torvane::connectRecorder()
{
    // The recorder also stops by itself, at its time limit: the entries follow every stop.
    connect(recorder.get(), &AnimationRecordManage::onEndRAWRecordSignal, this,
            [this] { onSetRecordBtnStatus(false); });
    connect(recorder.get(), &AnimationRecordManage::sigRecordWarning, this,
            [this](const QString &message) { Prompter::instance().warning(this, QStringLiteral("警告"), message); });
}

void Torvane::connectTakes()
{
    // The dock's take commands run at once on the GUI thread, where the replay loads behind its
    // wait dialog, so that what the dock does next sees their result.
    AnimationReplay *takes = replay.get();
    connect(animationManagerDock, &AnimationManagerDock::takeLoadRequested, takes, &AnimationReplay::setSelectAnimation,
            Qt::DirectConnection);
    connect(animationManagerDock, &AnimationManagerDock::takeUnloadRequested, takes, &AnimationReplay::removeReplayFile,
            Qt::DirectConnection);
    connect(animationManagerDock, &AnimationManagerDock::takeSelected, takes, &AnimationReplay::selectReplayFile,
            Qt::DirectConnection);
    connect(animationManagerDock, &AnimationManagerDock::takeRenamed, takes, &AnimationReplay::renameReplayFile,
            Qt::DirectConnection);
    // A take being exported is neither unloaded nor re-solved until its export ends.
    exportData *exports = exporter.get();
    takes->setExportCheck([exports](const Take *take) { return exports->isExporting(take); });

    // The export dialog exports the replay's current take over the time line's range and rate.
    auto *exportDialog = new ExportFileDialog(exports, timeLineDock, [takes] { return takes->currentTake(); });
    connect(exportDialog, &ExportFileDialog::showExportFrame, timeLineDock, &TimeLineDock::setFrameDisplay);
    connect(animationManagerDock, &AnimationManagerDock::exportTakeChosen, exportDialog,
            [takes, exportDialog](const QString &path, const QString &name, double duration) {
                takes->setCurrentByPath(path);
                exportDialog->setTakeDuration(duration);
                exportDialog->setTakeName(name);
            });
    connect(animationManagerDock, &AnimationManagerDock::wholeTakeExportRequested, exportDialog,
            [exportDialog] { exportDialog->setWholeTake(true); });
    connect(animationManagerDock, &AnimationManagerDock::timeLineResetRequested, timeLineDock, [this] {
        emit timeLineDock->stopAnimation();
        timeLineDock->setFrameDisplay(0, 0);
        timeLineDock->onSendSliderStep(0);
    });
    animationManagerDock->setExportDialog(exportDialog);

    // Euler-angle plots asked for from the device list and the joint tree.
    connect(actorListDock, &ActorListDock::plotRequested, this, &Torvane::showPlot);
    connect(actorOperationsDock->kinematicsView(), &kinematicsTreeView::plotRequested, this, &Torvane::showPlot);
}

void Torvane::showCalibrationNoticeIfNeeded()
{
    SettingsFile settings;
    if (!settings.value(QStringLiteral("MagneticCalibration/NOTICE"), false).toBool())
        return;
    auto *notice = new CalibrationNoticeDialog(this);
    notice->show();
    notice->onSetCurActor(actorOperationsDock->suitNumber, actorOperationsDock->actorName);
}

void Torvane::loadMenuShortcuts()
{
    SettingsFile settings;
    const QList<QMenu *> menus = barMenus(menuBar());
    for (int menuIndex = 0; menuIndex < menus.size(); ++menuIndex) {
        const QList<QAction *> commands = menuCommands(menus.at(menuIndex));
        for (int commandIndex = 0; commandIndex < commands.size(); ++commandIndex)
            commands.at(commandIndex)
                ->setShortcut(menuShortcutKeys(readMenuShortcut(settings, menuIndex, commandIndex)));
    }
}

void Torvane::warnOfShortcutClashes()
{
    const QVector<ShortcutClash> clashes = shortcutClashes(menuBar());
    if (clashes.isEmpty())
        return;
    QStringList lines;
    for (const ShortcutClash &clash : clashes)
        lines << clash.keys.toString(QKeySequence::NativeText) + QStringLiteral("：")
                     + clash.owners.join(QStringLiteral("、"));
    Prompter::instance().warning(
        this, QStringLiteral("快捷键冲突"),
        QStringLiteral(
            "下列快捷键由多个命令或菜单共用，按下时哪一个都不会执行：\n\n%1\n\n请在“设置 → 选项 → 快捷键”中修改。")
            .arg(lines.join(QLatin1Char('\n'))));
}

void Torvane::closeEvent(QCloseEvent *)
{
    finishAndExit(0);
}

void Torvane::finishAndExit(int code)
{
    qApp->setProperty("isQuit", true);
    recorder->finishRecording(); // the takes are finished before the record thread ends
    // An end asked while a take loads or a cache is saved arrives inside the job's wait.
    WorkerJob::finishRunning();
    finishWorkers();
    std::fflush(nullptr);
    std::_Exit(code);
}

void Torvane::startWorker(QObject *worker, QThread &thread)
{
    worker->moveToThread(&thread);
    thread.start(QThread::InheritPriority);
}

void Torvane::finishWorker(QThread &thread, QObject *worker)
{
    if (!thread.isRunning())
        return;
    // Queued work runs in order, so this returns once everything queued before it has run.
    QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

void Torvane::finishWorkers()
{
    finishWorker(recordThread, recorder.get());
    finishWorker(exportThread, exporter.get());
    finishWorker(replayThread, replay.get());
}
