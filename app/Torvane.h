#pragma once

#include <QMainWindow>
#include <QThread>

#include <memory>

class ActorListDock;
class ActorOperationsDock;
class AnimationManagerDock;
class AnimationRecordManage;
class AnimationReplay;
class DebugOutputLog;
class FaceTrackDock;
class FrameAmendDock;
class MainView;
class PlotShowerDock;
struct SelItem;
class StatusBarWidget;
class TimeLineDock;
class Ui_TorvaneClass;
class UdpSocket;
class UpdateNodeDialog;
class ViewerWidget;
class dvusb;
class exportData;

// The main window. Its constructor builds every long-lived component in a fixed order, storing
// each in AppContext right after creating it for the readers that look it up there, hands the
// replay, the take manager and the calibration page the components they work with, gives the
// recorder, the replay and the exporter their threads, wires the components, lays out the
// docks, then loads the actor template, opens the USB library and creates the placeholder live
// actor. Closing it ends the process once what is being written is finished.
class Torvane : public QMainWindow
{
    Q_OBJECT
public:
    // The parent is not used: the window is always top-level.
    explicit Torvane(QWidget *parent = nullptr);
    // Stops the workers and frees the components in order (only tests destroy the window).
    ~Torvane() override;

    // Gives every menu command the key configured in "config.ini" (none when not configured).
    void loadMenuShortcuts();
    // Shows `item` (a node, segment or joint) in the first plot area, the other areas keep
    // theirs, and shows the plot dock with every area running.
    void showPlot(const SelItem &item);

public slots:
    // 退出: closes the window, as its close button does.
    void onExit();
    void onStartRecord();
    void onStopRecord();
    void onUsageGuideLines();
    void onMoveTrajectory(bool bCheck);
    void onGravity(bool bCheck);
    void onAboutStrivora();
    void onUpdateNodes();
    void onMagneticCalibration();
    void onDefaultLayout();
    void onControlActorList();
    void onActorDetailsControl();
    void onTimeLineControl();
    void onFaceTrackControl();
    void onRecordManagerAction();
    void onFrameAmendDockAction();
    void onActionPlot();
    void onSetExportFileStatus(bool flag);
    void onStartStandarding();
    // The controls that follow whether a recording runs (true) or not, however it started or
    // ended: the record and end-record entries and "回到原点".
    void onSetRecordBtnStatus(bool flag);
    void onSetOperations();
    void onTestActionTriger();
    void onSetFramesAmendFlag(bool flag);
    // The view shows the live actors (true) or the takes: only live actors record, so the
    // record entry and button are offered with them alone.
    void onReplayDisplayChanged(bool live);

    // Stops a running recording, lets the record and export threads and a job under way (a
    // take's load, a cache save) finish their work (takes closed, files written), then ends
    // the process with `code` without unwinding: the USB library's threads still run and no
    // static object may be destroyed under them.
    [[noreturn]] void finishAndExit(int code);

protected:
    // Finishes and ends the process with code 0.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createComponents();
    void layOutDocks();
    // The default layout at the window's size: the view's drawing area has half the window's
    // height, and where the plots would then be too short to read, the foot-contact editor
    // shares a tab with them (and goes back below the time line when there is room again).
    void fitDefaultLayout();
    // The plot dock gives or takes height so that the view's drawing area has half the window's
    // (as far as the docks' least heights allow).
    void giveTheViewHalfTheHeight();
    void registerTypesAndConnect();
    void connectRecorder();
    void connectTakes();
    void showCalibrationNoticeIfNeeded();
    // Names the keys that several commands, or a command and a menu, answer to: Qt fires none
    // of them.
    void warnOfShortcutClashes();
    // Moves `worker` to `thread` and starts the thread at the caller's priority.
    static void startWorker(QObject *worker, QThread &thread);
    // Runs what `worker`'s thread still has queued, then ends the thread.
    static void finishWorker(QThread &thread, QObject *worker);
    void finishWorkers();

    QThread m_recordThread;
    QThread m_replayThread;
    QThread m_exportThread;
    std::unique_ptr<Ui_TorvaneClass> ui;

    std::unique_ptr<DebugOutputLog> m_debugOutputLog;
    MainView *m_mainView = nullptr;
    ViewerWidget *m_viewerWidget = nullptr;
    std::unique_ptr<dvusb> m_usb;
    ActorListDock *m_actorListDock = nullptr;
    FaceTrackDock *m_faceTrackDock = nullptr;
    StatusBarWidget *m_statusBarWidget = nullptr;
    std::unique_ptr<AnimationRecordManage> m_recorder;
    TimeLineDock *m_timeLineDock = nullptr;
    PlotShowerDock *m_plotShowerDock = nullptr;
    std::unique_ptr<AnimationReplay> m_replay;
    std::unique_ptr<exportData> m_exporter;
    ActorOperationsDock *m_actorOperationsDock = nullptr;
    std::unique_ptr<UdpSocket> m_udpSocket;
    UpdateNodeDialog *m_updateNodeDialog = nullptr;
    AnimationManagerDock *m_animationManagerDock = nullptr;
    FrameAmendDock *m_frameAmendDock = nullptr;
    // Whether the docks keep the default layout's heights: until the user drags an edge.
    bool m_defaultLayoutKept = true;
    // Recording is offered once a calibration has ended, while the view shows the live actors.
    bool m_calibrated = false;
    bool m_liveDisplay = true;
};
