#pragma once

#include <QVariant>

class QObject;
class QStatusBar;
class TimeLineDock;
class MainView;
class Torvane;
class ViewerWidget;
class ActorListDock;
class UdpSocket;
class AnimationRecordToRaw;
class AnimationRecordManage;
class ActorOperationsDock;
class AnimationReplay;
class ToolkitDraw;
class exportData;
class ExportFileToFbx;
class FrameAmendDock;
class AnimationManagerDock;
class dvusb;
class DebugOutputLog;

// The process-wide registry through which the components find each other, plus the settings
// read at start. The main window fills the pointers on the GUI thread while it builds itself;
// afterwards they are only read, so no lock is needed. Never destroyed.
class AppContext
{
public:
    static AppContext *instance();

    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    // Re-reads the settings file into the settings bag.
    void loadSettings();
    // "ActorConfig/WaitTime": calibration wait in seconds (default 3).
    QVariant waitTime() const;

    TimeLineDock *timeLineDock = nullptr;
    MainView *mainView = nullptr;
    Torvane *mainWindow = nullptr;
    ViewerWidget *viewerWidget = nullptr;
    ActorListDock *actorListDock = nullptr;
    UdpSocket *udpSocket = nullptr;
    AnimationRecordToRaw *animationRecordToRaw = nullptr;
    AnimationRecordManage *animationRecordManage = nullptr;
    ActorOperationsDock *actorOperationsDock = nullptr;
    AnimationReplay *animationReplay = nullptr;
    ToolkitDraw *toolkitDraw = nullptr;
    ::exportData *exportData = nullptr;
    FrameAmendDock *frameAmendDock = nullptr;
    ::dvusb *dvusb = nullptr;
    DebugOutputLog *debugOutputLog = nullptr;
    QStatusBar *statusBar = nullptr;
    AnimationManagerDock *animationManagerDock = nullptr;
    ExportFileToFbx *exportFileToFbx = nullptr;
    // Settings under their settings-file keys as dynamic properties; owned, lives forever.
    QObject *settingsBag = nullptr;

private:
    AppContext();
};
