#pragma once

#include "facetrack/camera/FaceCameraFrame.h"
#include "facetrack/vmxEventHandler.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <memory>

class FaceCameraSession;
class QPainter;
class QWidget;
class VMXManager;

// Runs the camera pipeline on the GUI thread: every 20 ms it takes the next camera frame,
// draws each tracked face's rectangle, user id and landmark marks onto the camera image,
// hands the landmarks to the recorder and keeps the picture for the live view. Frames are
// taken whether or not the view is on screen, so recording goes on behind another tab; a
// picture nobody painted is simply replaced by the next one.
class RenderBaseQt : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameIntervalMs = 20;
    // How long one tick waits for a camera that is late, so the panel never freezes.
    static constexpr int kFrameWaitMs = 10;
    // Faces with more landmarks than this are drawn with their rectangle only.
    static constexpr int kMaxLandmarks = 100;

    explicit RenderBaseQt(QObject *parent = nullptr);
    ~RenderBaseQt() override;

    void setManager(VMXManager *manager);
    bool isInitialised() const { return m_session != nullptr; }
    bool isTracking() const { return m_frameTimer.isActive(); }

    // Paints the latest picture into `view`, scaled from the camera-sized source each time.
    void paintFrame(QWidget *view) const;

public slots:
    void onUpdateTimer();
    // Releases the camera session, if one is held.
    void onCaptureFinish();
    // Opens the selected camera unless it is open and starts the frame timer; false when the
    // camera cannot be set up for face tracking.
    bool onStartCapture();
    void onStopUpdate();

signals:
    // The camera session was released: tracking was stopped or the camera was lost.
    void captureFinished();

private:
    bool initSenseManager();
    void renderFaces(const std::vector<TrackedFace> &faces);
    void drawFaceRect(QPainter &painter, const TrackedFace &face) const;
    void drawLandmarks(QPainter &painter, const TrackedFace &face);

    QTimer m_frameTimer;
    QImage m_cameraImage; // the last image the camera delivered
    QPixmap m_shownPixmap; // the camera image with its faces drawn, at the camera's size
    VMXManager *m_manager = nullptr;
    vmxEventHandler m_alertHandler;
    std::unique_ptr<FaceCameraSession> m_session; // after the handler it reports to
};
