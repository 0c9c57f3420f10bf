#pragma once

#include "facetrack/tracker/FaceTracker.h"

#include <QWidget>

#include <memory>

class FaceCameraRuntime;
class ReplayFaceDataManager;
class VMXManager;

namespace Ui {
class FaceTrackDlg;
}

// The face-tracking panel: pick a camera, start and stop face tracking with its live view,
// record the tracked landmarks into a landmark file while tracking, and replay such a file
// in the second view.
class FaceTrackDlg : public QWidget
{
    Q_OBJECT
public:
    // Uses the camera runtime chosen by the environment and dlib's face tracker.
    explicit FaceTrackDlg(QWidget *parent = nullptr);
    // `runtime` may be null: no camera runtime.
    FaceTrackDlg(std::unique_ptr<FaceCameraRuntime> runtime, FaceTrackerFactory trackers, QWidget *parent);
    ~FaceTrackDlg() override;

    QString currentDeviceName() const;
    // -1 while the camera list is empty.
    int currentDeviceIndex() const;
    void setReplayProgress(int percent);
    bool isRecord() const { return m_isRecord; }

public slots:
    // Left by the panel's earlier buttons; nothing connects them.
    void onInitBtnClicked();
    void onStartFaceCaptureBtnClicked();
    void onRefreshListBtnClicked();
    void onStartStopCapBtn(bool bChecked);
    void onPlayStopRecFile(bool bChecked);
    void onRecordBtnClicked(bool bRecord);
    void onOpenPlayFile();

private:
    void fillCameraList();

    std::unique_ptr<Ui::FaceTrackDlg> ui;
    VMXManager *m_manager;
    std::unique_ptr<ReplayFaceDataManager> m_replayData;
    bool m_isRecord = false;
};
