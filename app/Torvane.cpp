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
#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "app/PlotWidget.h"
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
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

Torvane::Torvane(QWidget *) : QMainWindow(nullptr), ui(std::make_unique<Ui_TorvaneClass>())
{
    ui->setupUi(this);
    createComponents();
    registerTypesAndConnect();
    m_viewerWidget->loadDefaultModel(QStringLiteral("Resources/Models/KaActorRig.fbx"));
    m_usb->initUSB();
    m_actorListDock->createLiveActor(0); // the placeholder until the first suit is reported
    showCalibrationNoticeIfNeeded();
    // Told once the window is up, over it.
    QTimer::singleShot(0, this, &Torvane::warnOfShortcutClashes);
}

Torvane::~Torvane()
{
    finishWorkers();
    m_usb.reset(); // no read thread reaches an actor any more
    m_mainView->setReplay(nullptr);
    m_viewerWidget->getSceneAnimationManager()->setPlaybackControls(nullptr); // the views may outlive the time line
    m_mainView->setCameraFollow(nullptr);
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

    m_debugOutputLog = std::make_unique<DebugOutputLog>();
    context->debugOutputLog = m_debugOutputLog.get();

    m_mainView = new MainView(this);
    context->mainView = m_mainView;
    m_viewerWidget = m_mainView->viewerWidget;
    context->viewerWidget = m_viewerWidget;

    m_usb = std::make_unique<dvusb>();
    context->dvusb = m_usb.get();

    m_actorListDock = new ActorListDock(m_usb.get(), this);
    context->actorListDock = m_actorListDock;
    m_mainView->setCameraFollow(m_actorListDock);

    m_faceTrackDock = new FaceTrackDock(this);

    m_statusBarWidget = new StatusBarWidget(this);
    context->statusBar = ui->statusBar;
    ui->statusBar->addPermanentWidget(m_statusBarWidget, 300);

    m_recorder = std::make_unique<AnimationRecordManage>();
    context->animationRecordManage = m_recorder.get();
    startWorker(m_recorder.get(), m_recordThread);

    m_timeLineDock = new TimeLineDock(this);
    context->timeLineDock = m_timeLineDock;

    m_plotShowerDock = new PlotShowerDock(this);

    m_replay = std::make_unique<AnimationReplay>(m_viewerWidget, m_recorder.get());
    context->animationReplay = m_replay.get();
    m_mainView->setReplay(m_replay.get());
    startWorker(m_replay.get(), m_replayThread);

    m_exporter = std::make_unique<exportData>();
    context->exportData = m_exporter.get();
    startWorker(m_exporter.get(), m_exportThread);

    m_actorOperationsDock = new ActorOperationsDock(this);
    context->actorOperationsDock = m_actorOperationsDock;
    connect(m_actorListDock, &ActorListDock::suitSelected, m_actorOperationsDock, &ActorOperationsDock::onCurrentActor);

    m_udpSocket = std::make_unique<UdpSocket>();
    context->udpSocket = m_udpSocket.get();
    // The calibration page, made with the actor panel, gets its collaborators once the last of
    // them, the forwarding switch's sender, exists.
    dvusb *usb = m_usb.get();
    StandPosWidget::Collaborators calibration;
    calibration.devices = m_actorListDock;
    calibration.sendCalibration = [usb](uint32_t suitNumber, const _cali_TypeDef &payload) {
        return usb->allNodes2Calibration(suitNumber, payload);
    };
    calibration.recorder = m_recorder.get();
    calibration.view = m_mainView;
    calibration.replay = m_replay.get();
    calibration.forwarding = m_udpSocket.get();
    m_actorOperationsDock->standPosWidget()->setCollaborators(calibration);
    // What every live actor's update publishes to, from the placeholder on.
    m_actorListDock->setActorPublishers(
        ActorPublishers(m_viewerWidget->getActorScene(), m_udpSocket.get(), m_recorder.get(), m_debugOutputLog.get()));

    m_updateNodeDialog = new UpdateNodeDialog(this);
    m_updateNodeDialog->hide();

    m_animationManagerDock =
        new AnimationManagerDock(m_recorder.get(), m_viewerWidget->getSceneAnimationManager().get(), m_mainView, this);
    context->animationManagerDock = m_animationManagerDock;

    m_frameAmendDock = new FrameAmendDock(this);
    context->frameAmendDock = m_frameAmendDock;
    m_replay->setFootContactEditor(m_frameAmendDock);
    connect(m_timeLineDock, &TimeLineDock::sigCurPlayFrameNoRange, m_frameAmendDock,
            &FrameAmendDock::onSetPlayFrameRange);
    connect(m_timeLineDock, &TimeLineDock::setPlayTimeToAmend, m_frameAmendDock, &FrameAmendDock::onCurFrameTime);
    connect(m_frameAmendDock, &FrameAmendDock::sigSetCurFrameTime, m_timeLineDock,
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
    setCentralWidget(m_mainView);
    m_actorOperationsDock->raise();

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
        fitDefaultLayout();
}

void Torvane::fitDefaultLayout()
{
    if (m_plotShowerDock->isHidden() || m_plotShowerDock->isFloating()) {
        m_defaultLayoutKept = false;
        return;
    }
    const bool tabbed = tabifiedDockWidgets(m_plotShowerDock).contains(m_frameAmendDock);
    // Only the two places the default layout gives the foot-contact editor are ours to choose
    // from: below the time line, or a tab beside the plots.
    const bool ours = dockWidgetArea(m_frameAmendDock) == Qt::BottomDockWidgetArea && !m_frameAmendDock->isFloating()
                      && !m_frameAmendDock->isHidden() && (tabbed || tabifiedDockWidgets(m_frameAmendDock).isEmpty());
    if (ours)
        m_frameAmendDock->setSharesTab(tabbed);
    giveTheViewHalfTheHeight();
    if (!ours)
        return;
    PlotWidget *plot = m_plotShowerDock->plotArea(0)->plotWidget();
    const int room = plot->height() - plot->readableHeight();
    const int editorHeight =
        FrameAmendDock::StripHeight + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    if (!tabbed && room < 0) {
        // The editor is for correcting takes; the plots are watched live: they stay in front.
        m_frameAmendDock->setSharesTab(true);
        tabifyDockWidget(m_plotShowerDock, m_frameAmendDock);
        m_plotShowerDock->raise();
        giveTheViewHalfTheHeight();
    } else if (tabbed && room >= editorHeight) {
        removeDockWidget(m_frameAmendDock);
        m_frameAmendDock->setSharesTab(false);
        splitDockWidget(m_timeLineDock, m_frameAmendDock, Qt::Vertical);
        m_frameAmendDock->show();
        giveTheViewHalfTheHeight();
    }
}

void Torvane::giveTheViewHalfTheHeight()
{
    layout()->activate();
    // The drawing area itself, without the bar of view controls above it.
    const int drawingHeight = m_viewerWidget->getGridLayout()->contentsRect().height();
    const int asked = m_plotShowerDock->height() + drawingHeight - (height() + 1) / 2;
    resizeDocks({m_plotShowerDock}, {asked}, Qt::Vertical);
    layout()->activate(); // now, not at the next event: the next resize measures this one
}

void Torvane::layOutDocks()
{
    // Tabs under the view go beside their docks: height is what those docks are short of, and
    // a tab group is sized by its dock without a tab bar above or below it.
    setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::West);
    addDockWidget(Qt::LeftDockWidgetArea, m_actorListDock);
    addDockWidget(Qt::RightDockWidgetArea, m_actorOperationsDock);
    addDockWidget(Qt::BottomDockWidgetArea, m_timeLineDock);
    splitDockWidget(m_timeLineDock, m_frameAmendDock, Qt::Vertical);
    splitDockWidget(m_frameAmendDock, m_plotShowerDock, Qt::Vertical);
    tabifyDockWidget(m_actorOperationsDock, m_animationManagerDock);
    tabifyDockWidget(m_animationManagerDock, m_faceTrackDock);
}

void Torvane::registerTypesAndConnect()
{
    // Before any connection: these cross from the USB library's threads, queued.
    qRegisterMetaType<SensorFrame>("SensorFrame");
    qRegisterMetaType<MotionCaptureSuit_Property>("MotionCaptureSuit_Property");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<std::vector<MotionCaptureSuit::DVK7SensorStatus>>(
        "std::vector<MotionCaptureSuit::DVK7SensorStatus>");

    connect(m_timeLineDock, &TimeLineDock::timeLineDockClose, this, &Torvane::onTimeLineControl);
    connect(m_faceTrackDock, &FaceTrackDock::faceTrackDockClose, this, &Torvane::onFaceTrackControl);
    connect(m_actorListDock, &ActorListDock::sigActorListDockClose, this, &Torvane::onControlActorList);
    connect(m_actorOperationsDock, &ActorOperationsDock::actorOperatorDockClose, this, &Torvane::onActorDetailsControl);
    connect(m_animationManagerDock, &AnimationManagerDock::sigAnimationManagerDockClose, this,
            &Torvane::onRecordManagerAction);
    connect(m_frameAmendDock, &FrameAmendDock::sigFrameAmendDockClose, this, &Torvane::onFrameAmendDockAction);
    connect(m_plotShowerDock, &PlotShowerDock::sigPlotShowerDockClose, this, &Torvane::onActionPlot);

    connect(ui->exitAction, &QAction::triggered, this, &Torvane::onExit);
    connect(ui->actionListAction, &QAction::triggered, this, &Torvane::onControlActorList);
    connect(ui->action_FaceTrack, &QAction::triggered, this, &Torvane::onFaceTrackControl);
    connect(ui->action_recordManager, &QAction::triggered, this, &Torvane::onRecordManagerAction);
    connect(ui->action_frameAmend, &QAction::triggered, this, &Torvane::onFrameAmendDockAction);
    connect(ui->action_open, &QAction::triggered, m_animationManagerDock, &AnimationManagerDock::onOpenAction);
    connect(ui->action_About, &QAction::triggered, this, &Torvane::onAboutStrivora);
    connect(ui->guideLinesAction, &QAction::triggered, this, &Torvane::onUsageGuideLines);
    connect(ui->action_Update, &QAction::triggered, this, &Torvane::onUpdateNodes);
    connect(ui->resetWindowAction, &QAction::triggered, this, &Torvane::onDefaultLayout);
    connect(ui->timeControlAction, &QAction::triggered, this, &Torvane::onTimeLineControl);
    connect(ui->actorDetailAction, &QAction::triggered, this, &Torvane::onActorDetailsControl);
    connect(ui->nodeCalibrationAction, &QAction::triggered, this, &Torvane::onMagneticCalibration);
    connect(ui->action_Export, &QAction::triggered, m_animationManagerDock, &AnimationManagerDock::onExportFile);
    connect(ui->action_ExportTime, &QAction::triggered, m_animationManagerDock,
            &AnimationManagerDock::onExportTimeFile);
    connect(ui->action_SaveFramesAmend, &QAction::triggered, m_frameAmendDock,
            &FrameAmendDock::onSaveFramesAmendToFile);
    connect(ui->action_Operations, &QAction::triggered, this, &Torvane::onSetOperations);
    connect(ui->actionTestAction, &QAction::triggered, this, &Torvane::onTestActionTriger);
    connect(ui->action_Plot, &QAction::triggered, this, &Torvane::onActionPlot);
    connect(ui->statusBar, &QStatusBar::messageChanged, m_statusBarWidget, &StatusBarWidget::onStatusMsgChanged);
    connect(m_usb.get(), &dvusb::newSuitCreated, m_actorListDock, &ActorListDock::onNewSuitCreated);
    connect(m_usb.get(), &dvusb::deviceCountsChanged, m_statusBarWidget, &StatusBarWidget::onDeviceStatusChanged);
    connect(ui->standardizingAct, &QAction::triggered, m_actorOperationsDock, &ActorOperationsDock::onStartStandard);
    connect(ui->RecordMotionAct, &QAction::triggered, this, &Torvane::onStartRecord);
    connect(ui->EndRecordAct, &QAction::triggered, this, &Torvane::onStopRecord);
    connect(ui->MoveTrajectory, &QAction::triggered, this, &Torvane::onMoveTrajectory);
    connect(ui->Gravity, &QAction::triggered, this, &Torvane::onGravity);

    SceneAnimationManager *clock = m_viewerWidget->getSceneAnimationManager().get();
    connect(clock, &SceneAnimationManager::currentUpdateTime, m_timeLineDock,
            qOverload<double>(&TimeLineDock::onSetCurrentPlayTime));
    connect(m_timeLineDock, &TimeLineDock::stopAnimation, clock, &SceneAnimationManager::stopPlayAnimation);
    connect(m_timeLineDock, &TimeLineDock::setPlayTime, clock, &SceneAnimationManager::setAnimationAtTime);
    connect(m_timeLineDock, &TimeLineDock::setplayData, clock, &SceneAnimationManager::setPlayData);
    connect(m_timeLineDock, &TimeLineDock::setPlayModel, clock, &SceneAnimationManager::setPlayModel);
    // The clock reads the speed, rate, range and loop switch from the time line at every update.
    clock->setPlaybackControls(m_timeLineDock);
    connect(m_timeLineDock, &TimeLineDock::setStartRecord, this, &Torvane::onSetRecordBtnStatus);
    connect(m_frameAmendDock, &FrameAmendDock::sigSetFramesAmend, this, &Torvane::onSetFramesAmendFlag);
    connect(m_replay.get(), &AnimationReplay::currentAnimationTotalTime, m_timeLineDock,
            &TimeLineDock::onSetCurAnimationRange);
    connect(m_animationManagerDock, &AnimationManagerDock::sendExportStatus, this, &Torvane::onSetExportFileStatus);
    connect(m_actorOperationsDock->standPosWidget(), &StandPosWidget::startStandarding, this,
            &Torvane::onStartStandarding);
    connectRecorder();
    connectTakes();
}

void Torvane::connectRecorder()
{
    // The recorder also stops by itself, at its time limit: the entries follow every stop.
    connect(m_recorder.get(), &AnimationRecordManage::onEndRAWRecordSignal, this,
            [this] { onSetRecordBtnStatus(false); });
    connect(m_recorder.get(), &AnimationRecordManage::sigRecordWarning, this,
            [this](const QString &message) { Prompter::instance().warning(this, QStringLiteral("警告"), message); });
}

void Torvane::connectTakes()
{
    // The dock's take commands run at once on the GUI thread, where the replay loads behind its
    // wait dialog, so that what the dock does next sees their result.
    AnimationReplay *takes = m_replay.get();
    connect(m_animationManagerDock, &AnimationManagerDock::takeLoadRequested, takes,
            &AnimationReplay::setSelectAnimation, Qt::DirectConnection);
    connect(m_animationManagerDock, &AnimationManagerDock::takeUnloadRequested, takes,
            &AnimationReplay::removeReplayFile, Qt::DirectConnection);
    connect(m_animationManagerDock, &AnimationManagerDock::takeSelected, takes, &AnimationReplay::selectReplayFile,
            Qt::DirectConnection);
    connect(m_animationManagerDock, &AnimationManagerDock::takeRenamed, takes, &AnimationReplay::renameReplayFile,
            Qt::DirectConnection);
    // A refused load answers within the dock's request, which keeps the take off its play list.
    connect(takes, &AnimationReplay::takeRefused, m_animationManagerDock, &AnimationManagerDock::onTakeRefused,
            Qt::DirectConnection);
    connect(takes, &AnimationReplay::displayModeChanged, this, &Torvane::onReplayDisplayChanged);
    // A take being exported is neither unloaded nor re-solved until its export ends.
    exportData *exports = m_exporter.get();
    takes->setExportCheck([exports](const Take *take) { return exports->isExporting(take); });

    // The export dialog exports the replay's current take over the time line's range and rate.
    auto *exportDialog = new ExportFileDialog(exports, m_timeLineDock, [takes] { return takes->currentTake(); });
    connect(exportDialog, &ExportFileDialog::showExportFrame, m_timeLineDock, &TimeLineDock::setFrameDisplay);
    connect(m_animationManagerDock, &AnimationManagerDock::exportTakeChosen, exportDialog,
            [takes, exportDialog](const QString &path, const QString &name, double duration) {
                takes->setCurrentByPath(path);
                exportDialog->setTakeDuration(duration);
                exportDialog->setTakeName(name);
            });
    connect(m_animationManagerDock, &AnimationManagerDock::wholeTakeExportRequested, exportDialog,
            [exportDialog] { exportDialog->setWholeTake(true); });
    connect(m_animationManagerDock, &AnimationManagerDock::timeLineResetRequested, m_timeLineDock, [this] {
        emit m_timeLineDock->stopAnimation();
        m_timeLineDock->setFrameDisplay(0, 0);
        m_timeLineDock->onSendSliderStep(0);
    });
    m_animationManagerDock->setExportDialog(exportDialog);

    // Euler-angle plots asked for from the device list and the joint tree.
    connect(m_actorListDock, &ActorListDock::plotRequested, this, &Torvane::showPlot);
    connect(m_actorOperationsDock->kinematicsView(), &kinematicsTreeView::plotRequested, this, &Torvane::showPlot);
}

void Torvane::showCalibrationNoticeIfNeeded()
{
    SettingsFile settings;
    if (!settings.value(QStringLiteral("MagneticCalibration/NOTICE"), false).toBool())
        return;
    auto *notice = new CalibrationNoticeDialog(this);
    notice->show();
    notice->onSetCurActor(m_actorOperationsDock->suitNumber, m_actorOperationsDock->actorName);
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
    m_recorder->finishRecording(); // the takes are finished before the record thread ends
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
    finishWorker(m_recordThread, m_recorder.get());
    finishWorker(m_exportThread, m_exporter.get());
    finishWorker(m_replayThread, m_replay.get());
}
