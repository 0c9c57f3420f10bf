#pragma once

#include "facetrack/camera/FaceCameraFrame.h"
#include "facetrack/vmxEventHandler.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <memory>
#include <vector>

class FaceTracker;
class FaceTrackingWorker;
class QPainter;
class QWidget;
class VMXManager;

// The live side of the panel. While tracking, a worker thread takes the camera's pictures and
// finds the faces on them; every 20 ms the GUI thread takes the latest result, draws each face's
// landmark marks onto the picture, hands the landmarks to the recorder and keeps the picture and
// the faces' rectangles for the live view, which draws the rectangles over the picture at its
// own scale. Results are taken whether or not the view is on screen, so recording goes on
// behind another tab. When the camera cannot be opened or stops, the view says why.
class RenderBaseQt : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameIntervalMs = 20;
    // Faces with more landmarks than this are drawn with their rectangle only.
    static constexpr int kMaxLandmarks = 100;

    explicit RenderBaseQt(QObject *parent = nullptr);
    ~RenderBaseQt() override;

    void setManager(VMXManager *manager);
    bool isInitialised() const { return m_worker != nullptr; }
    bool isTracking() const { return m_frameTimer.isActive(); }
    // Pictures drawn since the renderer was made.
    int framesDrawn() const { return m_framesDrawn; }
    // What the live view tells the user instead of or over the picture; empty when all is well.
    QString notice() const { return m_notice; }

    // Paints the latest picture into `view`, scaled from the camera-sized source each time.
    void paintFrame(QWidget *view) const;

public slots:
    void onUpdateTimer();
    // Stops the worker and closes the camera, if one is open.
    void onCaptureFinish();
    // Opens the selected camera unless it is open and starts the frame timer; false when the
    // camera cannot be opened.
    bool onStartCapture();
    void onStopUpdate();

private:
    bool initSenseManager();
    void renderFaces(const FaceCameraFrame &frame);
    void drawFaceRects(QPainter &painter, const QRect &shownAt) const;
    void drawLandmarks(QPainter &painter, const TrackedFace &face);

    // A face's rectangle as the live view draws it.
    struct FaceBox
    {
        QRect box; // in the picture's pixels
        int userId;
    };

    QTimer m_frameTimer;
    QPixmap m_shownPixmap;             // the camera picture with its landmark marks, at the camera's size
    std::vector<FaceBox> m_shownBoxes; // the rectangles of the faces on it
    QString m_notice;
    int m_framesDrawn = 0;
    VMXManager *m_manager = nullptr;
    vmxEventHandler m_alertHandler;
    std::unique_ptr<FaceTracker> m_tracker;       // made at the first start, kept with its model
    std::unique_ptr<FaceTrackingWorker> m_worker; // after what it borrows
};
