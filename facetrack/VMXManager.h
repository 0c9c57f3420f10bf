#pragma once

#include "facetrack/LandmarkPoint.h"
#include "facetrack/LandmarkRecorder.h"
#include "facetrack/camera/FaceCameraFrame.h"
#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/tracker/FaceTracker.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class FaceTrackDlg;
class RenderBaseQt;
class VedioShower;

// The panel's camera side: lists the cameras of the camera runtime, starts and stops face
// tracking on the one selected in the panel with trackers from the factory it was given, and
// records the tracked landmarks while the panel's record flag is on.
class VMXManager : public QObject
{
    Q_OBJECT
public:
    // `runtime` may be null: no camera runtime, so there is nothing to list.
    VMXManager(std::unique_ptr<FaceCameraRuntime> runtime, FaceTrackerFactory trackers, QObject *parent);
    ~VMXManager() override;

    // Creates the renderer and binds it to the panel's live view.
    void bindDialog(FaceTrackDlg *dialog);
    bool isConnected() const { return m_runtime != nullptr; }
    RenderBaseQt *renderer() const { return m_renderer.get(); }
    const LandmarkRecorder &recorder() const { return m_recorder; }

    // Lists the cameras anew; a camera's place in the list is its index in the panel.
    QStringList queryDeviceList();
    // What the camera list says while it is empty.
    QString noCameraText() const;
    // The camera selected in the panel, if any.
    std::optional<FaceCameraInfo> deviceInfoAt() const;
    bool hasSelectedDevice() const;
    FaceCameraOpening openSelectedDevice();
    std::unique_ptr<FaceTracker> createTracker() const;

    // One tracked face's landmarks: written while the panel records, the file closed
    // otherwise. Only this closes a recording, so one stays open while tracking is stopped
    // and goes on when tracking and recording are on again.
    void recordLandmarks(const LandmarkFrame &points);

public slots:
    // False when the selected camera could not be set up.
    bool onStarTrackFace();
    void onStopTracking();

private:
    FaceTrackDlg *m_dialog = nullptr;
    VedioShower *m_liveView = nullptr;
    std::unique_ptr<FaceCameraRuntime> m_runtime;
    FaceTrackerFactory m_trackers;
    std::vector<FaceCameraInfo> m_cameras;
    std::unique_ptr<RenderBaseQt> m_renderer; // after the runtime its session comes from
    LandmarkRecorder m_recorder;
};
