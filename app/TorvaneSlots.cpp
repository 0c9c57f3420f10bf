// The main window's slots: dock toggles, the default layout, action states, the dialogs
// opened from the menus, and the plot of a node, segment or joint.

#include "app/Torvane.h"

#include "actor/AppContext.h"
#include "animation/AnimationManagerDock.h"
#include "animation/AnimationRecordManage.h"
#include "animation/FrameAmendDock.h"
#include "app/AboutStrivora.h"
#include "app/FaceTrackDock.h"
#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "app/TimeLineDock.h"
#include "platform/FolderOpener.h"
#include "platform/Prompter.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"
#include "setup/ActorOperationsDock.h"
#include "setup/CalibrationNoticeDialog.h"
#include "setup/ConfigureDialog.h"
#include "setup/SelItem.h"
#include "setup/StandPosWidget.h"
#include "setup/UpdateNodeDialog.h"

#include "ui_Torvane.h"

#include <QDebug>
#include <QDir>

namespace {

// A hidden dock is shown and its entry checked; a visible one, even behind another tab,
// is hidden and its entry unchecked.
void toggleDock(QDockWidget *dock, QAction *entry)
{
    // isHidden() reads the dock's own flag, not whether it is on screen, so the answer does not
    // change while the main window is minimised.
    const bool show = dock->isHidden();
    dock->setVisible(show);
    // The entry follows the dock's new state, not its own previous check, so an entry that has
    // fallen out of step is put right by the next toggle.
    entry->setChecked(show);
}

} // namespace

void Torvane::onExit()
{
    // close() sends the window a close event, so leaving by the menu takes the same path as the
    // title bar's button.
    close();
}

void Torvane::onStartRecord()
{
    // Without a calibrated actor nothing would be recorded: the window stays as it is.
    if (!m_recorder->hasCalibratedActor()) {
        // An empty refusal text turns the start down without a message.
        if (const QString refusal = m_recorder->startRefusal(); !refusal.isEmpty())
            Prompter::instance().information(this, QStringLiteral("提示"), refusal);
        return;
    }
    // The recorder starts first; the menu entries and the time line's button then follow it.
    // onStopRecord undoes the three in the same order.
    m_recorder->startRecord();
    onSetRecordBtnStatus(true);
    m_timeLineDock->setRecordChecked(true);
}

void Torvane::onStopRecord()
{
    m_recorder->stopRecord();
    onSetRecordBtnStatus(false);
    m_timeLineDock->setRecordChecked(false);
}

void Torvane::onUsageGuideLines()
{
    // The folder is looked for under the process's working directory, not beside the executable,
    // so it depends on where the program was started.
    FolderOpener::open(QDir::currentPath() + QStringLiteral("/help"));
}

void Torvane::onMoveTrajectory(bool bCheck)
{
    // Tracks are cleared on both switches, so turning the trajectory on begins with none left from
    // before.
    m_viewerWidget->clearTracks();
    if (bCheck) {
        m_viewerWidget->getTrackGroup()->setNodeMask(1);
        m_viewerWidget->trajectoryOn = 1;
    } else {
        osg::Group *markers = m_viewerWidget->getMarkerGroup().get();
        // Only the children go; the group itself stays with the viewer and can take new markers.
        markers->removeChildren(0, markers->getNumChildren());
    }
}

void Torvane::onGravity(bool bCheck)
{
    // A zero node mask makes traversals skip the whole group. Nothing is removed, so setting the
    // mask to 1 brings it back as it was.
    m_viewerWidget->getGravityGroup()->setNodeMask(bCheck ? 1u : 0u);
}

void Torvane::onAboutStrivora()
{
    (new AboutStrivora(this))->show();
}

void Torvane::onUpdateNodes()
{
    m_updateNodeDialog->show();
    // The signal is the dialog's own, emitted from here. It goes out on every call, even when the
    // dialog is already open.
    emit m_updateNodeDialog->updateNodeDialogOpen(true);
}

void Torvane::onMagneticCalibration()
{
    auto *notice = new CalibrationNoticeDialog(this);
    // The actor is handed over before show(), so the notice has its suit number and name when it
    // first appears.
    notice->onSetCurActor(m_actorOperationsDock->suitNumber, m_actorOperationsDock->actorName);
    notice->show();
}

void Torvane::onDefaultLayout()
{
    // removeDockWidget() also hides a dock, which is why the docks are shown again once
    // layOutDocks() has placed them.
    for (QDockWidget *dock :
         std::initializer_list<QDockWidget *>{m_actorListDock, m_actorOperationsDock, m_animationManagerDock,
                                              m_faceTrackDock, m_timeLineDock, m_plotShowerDock})
        removeDockWidget(dock);
    layOutDocks();
    for (QDockWidget *dock :
         std::initializer_list<QDockWidget *>{m_actorListDock, m_actorOperationsDock, m_animationManagerDock,
                                              m_frameAmendDock, m_faceTrackDock, m_timeLineDock, m_plotShowerDock}) {
        // A dock that was torn off is put back into the window before it is shown, so it does not
        // appear as a window of its own.
        dock->setFloating(false);
        dock->show();
    }
    // These docks are shown without toggleDock, so their menu entries have to be checked here.
    for (QAction *toggle : {ui->actionListAction, ui->actorDetailAction, ui->timeControlAction, ui->action_FaceTrack,
                            ui->action_recordManager, ui->action_frameAmend, ui->action_Plot})
        toggle->setChecked(true);
    m_defaultLayoutKept = true;
    fitDefaultLayout();
}

void Torvane::onControlActorList()
{
    toggleDock(m_actorListDock, ui->actionListAction);
}

void Torvane::onActorDetailsControl()
{
    toggleDock(m_actorOperationsDock, ui->actorDetailAction);
}

void Torvane::onTimeLineControl()
{
    toggleDock(m_timeLineDock, ui->timeControlAction);
}

void Torvane::onFaceTrackControl()
{
    toggleDock(m_faceTrackDock, ui->action_FaceTrack);
}

void Torvane::onRecordManagerAction()
{
    toggleDock(m_animationManagerDock, ui->action_recordManager);
}

void Torvane::onFrameAmendDockAction()
{
    toggleDock(m_frameAmendDock, ui->action_frameAmend);
}

void Torvane::onActionPlot()
{
    toggleDock(m_plotShowerDock, ui->action_Plot);
}

void Torvane::onSetExportFileStatus(bool flag)
{
    ui->action_Export->setEnabled(flag);
    ui->action_ExportTime->setEnabled(flag);
}

void Torvane::onStartStandarding()
{
    // Remembered because calibration alone does not allow recording. If it ends while a replay is
    // shown, m_liveDisplay is false and both controls stay disabled; onReplayDisplayChanged(true)
    // later finds m_calibrated set and enables them.
    m_calibrated = true;
    ui->RecordMotionAct->setEnabled(m_liveDisplay);
    m_timeLineDock->setRecordEnabled(m_liveDisplay);
}

// Despite the slot's name, true means that the live actors are shown and false that a replay is.
// Recording needs both live display and calibration, whichever comes first.
void Torvane::onReplayDisplayChanged(bool live)
{
    // A recording holds the view on the live actors, so none runs when this changes.
    m_liveDisplay = live;
    ui->RecordMotionAct->setEnabled(live && m_calibrated);
    m_timeLineDock->setRecordEnabled(live && m_calibrated);
}

void Torvane::onSetRecordBtnStatus(bool flag)
{
    // flag is true while recording: start is then disabled, stop enabled and the return to the
    // origin locked. With false, start comes back only if the live actors are shown.
    ui->RecordMotionAct->setEnabled(!flag && m_liveDisplay);
    ui->EndRecordAct->setEnabled(flag);
    m_actorOperationsDock->standPosWidget()->setBackToOriginEnabled(!flag);
}

void Torvane::onSetOperations()
{
    auto *options = new ConfigureDialog(this);
    // Saved shortcuts reach the menus at once through loadMenuShortcuts. The dialog is new on each
    // call, so the connection is made once per dialog and does not pile up.
    connect(options, &ConfigureDialog::shortcutKeysSaved, this, &Torvane::loadMenuShortcuts);
    options->show();
}

void Torvane::onTestActionTriger()
{
    qDebug() << "onTestActionTriger";
}

void Torvane::onSetFramesAmendFlag(bool flag)
{
    ui->action_SaveFramesAmend->setEnabled(flag);
}

void Torvane::showPlot(const SelItem &item)
{
    PlotAreaMgr *first = m_plotShowerDock->plotArea(0);
    // The first plot area is reused for each item, replacing its selection. The selection is set
    // before setupPlotArea() and plotting starts after it, so the area is prepared for the new
    // item.
    first->setSelection(item);
    first->setupPlotArea();
    m_plotShowerDock->startPlot();
    m_plotShowerDock->show();
    // The menu entry follows the dock, as with every other way of showing it.
    ui->action_Plot->setChecked(true);
}
