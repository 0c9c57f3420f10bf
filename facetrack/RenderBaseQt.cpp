#include "RenderBaseQt.h"

#include "facetrack/FaceDrawing.h"
#include "facetrack/FaceTrackLog.h"
#include "facetrack/LandmarkPoint.h"
#include "facetrack/VMXManager.h"
#include "facetrack/camera/FaceCameraSession.h"

#include <QPainter>
#include <QWidget>

namespace {
const QColor kRectColour(0, 160, 230);
const QColor kTrackedColour(255, 255, 255);
const QColor kGuessedColour(255, 0, 0);
// Marks stand on a baseline this far below the landmark.
constexpr int kMarkBaseline = 3;
}

RenderBaseQt::RenderBaseQt(QObject *parent)
    : QObject(parent)
{
    connect(&m_frameTimer, &QTimer::timeout, this, &RenderBaseQt::onUpdateTimer);
}

RenderBaseQt::~RenderBaseQt() = default;

void RenderBaseQt::setManager(VMXManager *manager)
{
    m_manager = manager;
}

bool RenderBaseQt::onStartCapture()
{
    if (!isInitialised() && !initSenseManager()) {
        qCDebug(lcFaceTrack) << "initSDK fail!";
        return false;
    }
    if (m_frameTimer.isActive())
        qCDebug(lcFaceTrack) << "dataTrackTimer is running!";
    else
        m_frameTimer.start(kFrameIntervalMs);
    return true;
}

bool RenderBaseQt::initSenseManager()
{
    if (!m_manager)
        return false;
    m_session = m_manager->openSelectedDevice();
    if (!m_session)
        return false;
    m_session->setAlertHandler(&m_alertHandler);
    return true;
}

void RenderBaseQt::onUpdateTimer()
{
    if (!m_session)
        return;
    FaceCameraFrame frame;
    switch (m_session->acquireFrame(frame, kFrameWaitMs)) {
    case FaceCameraSession::FrameResult::NotYet:
        return;
    case FaceCameraSession::FrameResult::Lost:
        qCDebug(lcFaceTrack) << "update Camera Frame fail!";
        m_frameTimer.stop();
        onCaptureFinish();
        return;
    case FaceCameraSession::FrameResult::Ready:
        if (!frame.image.isNull())
            m_cameraImage = frame.image.convertToFormat(QImage::Format_RGB32);
        renderFaces(frame.faces);
        return;
    }
}

void RenderBaseQt::renderFaces(const std::vector<TrackedFace> &faces)
{
    QPixmap work = QPixmap::fromImage(m_cameraImage);
    if (!work.isNull()) {
        QPainter painter(&work);
        for (const TrackedFace &face : faces) {
            drawFaceRect(painter, face);
            drawLandmarks(painter, face);
        }
    }
    m_shownPixmap = work;
}

void RenderBaseQt::drawFaceRect(QPainter &painter, const TrackedFace &face) const
{
    if (!face.boundingRect)
        return;
    painter.setPen(QPen(kRectColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*face.boundingRect);
    painter.drawText(face.boundingRect->topLeft(), QString::number(face.userId));
}

void RenderBaseQt::drawLandmarks(QPainter &painter, const TrackedFace &face)
{
    if (!face.landmarks)
        return;
    if (face.pose)
        qCDebug(lcFaceTrack).nospace() << "pitch:" << face.pose->pitch << " roll:" << face.pose->roll
                                       << " yaw:" << face.pose->yaw;
    if (face.landmarks->size() > size_t(kMaxLandmarks))
        return;
    LandmarkFrame points;
    for (const CameraLandmark &landmark : *face.landmarks) {
        const int x = int(landmark.image.x());
        const int y = int(landmark.image.y()) + kMarkBaseline;
        const bool valid = landmark.confidence != 0;
        FaceDrawing::drawMark(painter, QPoint(x, y), valid ? kTrackedColour : kGuessedColour);
        points.append({x, y, 0, valid});
    }
    if (m_manager)
        m_manager->recordLandmarks(points);
}

void RenderBaseQt::paintFrame(QWidget *view) const
{
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    FaceDrawing::drawFitted(painter, m_shownPixmap, view->size());
}

void RenderBaseQt::onStopUpdate()
{
    onCaptureFinish();
    m_frameTimer.stop();
}

void RenderBaseQt::onCaptureFinish()
{
    if (!m_session)
        return;
    m_session.reset();
    emit captureFinished();
}
