/*
 * Connects the panel's buttons to two separate parts: VMXManager, which tracks the live camera,
 * and the replay of a loaded landmark file. Tracking and recording are tied through the checked
 * state of startBtn and recBtn: recording switches tracking on when needed, and stopping tracking
 * ends recording. The slots listen to clicked, which setChecked does not emit, so correcting a
 * button in code does not run its slot again.
 */
#include "FaceTrackDlg.h"
#include "ui_FaceTrackDlg.h"

#include "facetrack/PanelIcons.h"
#include "facetrack/ReplayFaceDataManager.h"
#include "facetrack/VMXManager.h"
#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/tracker/DlibFaceTracker.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>

FaceTrackDlg::FaceTrackDlg(QWidget *parent)
    : FaceTrackDlg(FaceCameraRuntime::fromEnvironment(), DlibFaceTracker::factory(), parent)
{
}

FaceTrackDlg::FaceTrackDlg(std::unique_ptr<FaceCameraRuntime> runtime, FaceTrackerFactory trackers, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::FaceTrackDlg>())
{
    ui->setupUi(this);
    ui->refreshBtn->setIcon(PanelIcons::refresh());
    ui->startBtn->setIcon(PanelIcons::track());
    ui->recBtn->setIcon(PanelIcons::record());
    ui->PlayFile->setIcon(PanelIcons::play());

    // Owned by the dialog as a Qt child, so it is deleted after ui and m_replayData, which go with
    // the members.
    m_manager = new VMXManager(std::move(runtime), std::move(trackers), this);
    m_manager->bindDialog(this);
    fillCameraList();

    m_replayData = std::make_unique<ReplayFaceDataManager>();
    ui->WndShowerReplay->setReplayData(m_replayData.get());
    connect(ui->WndShowerReplay, &VedioReplayShower::progressChanged, this, &FaceTrackDlg::setReplayProgress);

    connect(ui->PlayFile, &QToolButton::clicked, this, &FaceTrackDlg::onPlayStopRecFile);
    connect(ui->recBtn, &QToolButton::clicked, this, &FaceTrackDlg::onRecordBtnClicked);
    connect(ui->startBtn, &QToolButton::clicked, this, &FaceTrackDlg::onStartStopCapBtn);
    connect(ui->refreshBtn, &QToolButton::clicked, this, &FaceTrackDlg::onRefreshListBtnClicked);
    connect(ui->openFile, &QToolButton::clicked, this, &FaceTrackDlg::onOpenPlayFile);
}

FaceTrackDlg::~FaceTrackDlg() = default;

QString FaceTrackDlg::currentDeviceName() const
{
    return ui->DeviceList->currentText();
}

int FaceTrackDlg::currentDeviceIndex() const
{
    return ui->DeviceList->currentIndex();
}

void FaceTrackDlg::setReplayProgress(int percent)
{
    ui->replaySlider->setValue(percent);
}

void FaceTrackDlg::onInitBtnClicked() {}

void FaceTrackDlg::onStartFaceCaptureBtnClicked() {}

void FaceTrackDlg::onRefreshListBtnClicked()
{
    fillCameraList();
}

// While the manager is not connected the old entries stay, and only the placeholder text is
// renewed.
void FaceTrackDlg::fillCameraList()
{
    // An empty list says why instead of staying blank.
    if (m_manager->isConnected()) {
        ui->DeviceList->clear();
        ui->DeviceList->addItems(m_manager->queryDeviceList());
    }
    ui->DeviceList->setPlaceholderText(m_manager->noCameraText());
    // With a placeholder text the list selects nothing by itself.
    if (ui->DeviceList->count() > 0 && ui->DeviceList->currentIndex() < 0)
        ui->DeviceList->setCurrentIndex(0);
}

void FaceTrackDlg::onStartStopCapBtn(bool bChecked)
{
    if (bChecked) {
        // The order matters: without a selected device, onStarTrackFace is not called at all.
        if (m_manager->hasSelectedDevice() && m_manager->onStarTrackFace())
            return;
        // No camera, or it could not be set up: nothing tracks, so nothing shows as on.
        ui->recBtn->setChecked(false);
        ui->startBtn->setChecked(false);
        m_isRecord = false;
        return;
    }
    if (ui->recBtn->isChecked()) {
        ui->recBtn->setChecked(false);
        m_isRecord = false;
    }
    // Recording was switched off first, so isRecord() is already false while tracking stops.
    m_manager->onStopTracking();
}

void FaceTrackDlg::onRecordBtnClicked(bool bRecord)
{
    if (!bRecord) {
        m_isRecord = false; // the recorder closes the file at the next tracked face
        return;
    }
    if (!ui->startBtn->isChecked()) {
        ui->startBtn->setChecked(true);
        // Called by hand, because setChecked alone changes the button without starting the
        // tracking.
        onStartStopCapBtn(true);
    }
    // If tracking could not start, onStartStopCapBtn has unchecked startBtn again, and recording
    // stays off with it.
    m_isRecord = ui->startBtn->isChecked();
}

void FaceTrackDlg::onOpenPlayFile()
{
    const QString path =
        Prompter::instance().openFileName(this, tr("选择要打开的文件"), QDir::currentPath(), tr("*.csv"));
    if (path.isEmpty())
        return;
    if (m_replayData->loadFile(path) == ReplayFaceDataManager::LoadResult::TooLarge) {
        Prompter::instance().warning(this, tr("回放"),
                                     tr("文件 %1 大于回放的上限 %2 MB，没有打开。")
                                         .arg(QFileInfo(path).fileName())
                                         .arg(m_replayData->maxFileBytes() / (1024 * 1024)));
        return;
    }
    // The shown name doubles as the sign that a file was chosen: onPlayStopRecFile tests this text
    // before it replays.
    ui->recPathEdit->setText(QFileInfo(path).fileName());
}

void FaceTrackDlg::onPlayStopRecFile(bool bChecked)
{
    if (!bChecked) {
        ui->WndShowerReplay->stopReplay();
        return;
    }
    if (ui->recPathEdit->text().isEmpty())
        onOpenPlayFile();
    // Still empty after the file dialog means that the user cancelled or the file was too large,
    // so the play button goes back up.
    if (ui->recPathEdit->text().isEmpty())
        ui->PlayFile->setChecked(false);
    else
        ui->WndShowerReplay->startReplay();
}
