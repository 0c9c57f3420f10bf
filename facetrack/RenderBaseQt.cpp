/*
 * Runs the live side on the GUI thread: starting opens the camera and gives its session to a
 * worker, and a timer then polls that worker for results. Each result is turned into a picture
 * with marks plus a separate list of rectangles, which stay in place until the next result and are
 * what painting reads. A non-null worker means the camera is set up, while the running timer means
 * tracking is on. Both ways of ending, by the user or by the camera, stop the timer and drop the
 * worker; they differ in whether a notice remains.
 */
#include "RenderBaseQt.h"

#include "facetrack/FaceDrawing.h"
#include "facetrack/FaceTrackLog.h"
#include "facetrack/LandmarkPoint.h"
#include "facetrack/VMXManager.h"
#include "facetrack/camera/FaceCameraRuntime.h"
#include "facetrack/camera/FaceCameraSession.h"
#include "facetrack/tracker/FaceTracker.h"
#include "facetrack/tracker/FaceTrackingWorker.h"

#include <QPainter>
#include <QTransform>
#include <QWidget>

namespace {
const QColor kRectColour(0, 160, 230);
const QColor kTrackedColour(255, 255, 255);
const QColor kGuessedColour(255, 0, 0);
// Marks stand on a baseline this far below the landmark.
constexpr int kMarkBaseline = 3;
} // namespace

RenderBaseQt::RenderBaseQt(QObject *parent) : QObject(parent)
{
    connect(&m_frameTimer, &QTimer::timeout, this, &RenderBaseQt::onUpdateTimer);
}

RenderBaseQt::~RenderBaseQt() = default;

// Must be set before the first start, which fails without a manager.
void RenderBaseQt::setManager(VMXManager *manager)
{
    m_manager = manager;
}

bool RenderBaseQt::onStartCapture()
{
    // An existing worker is kept, so a repeated start neither reopens the camera nor restarts a
    // running timer.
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
    FaceCameraOpening opening = m_manager->openSelectedDevice();
    if (!opening.session) {
        m_notice = opening.error;
        qCDebug(lcFaceTrack) << opening.error;
        return false;
    }
    if (!m_tracker)
        m_tracker = m_manager->createTracker();
    // Stays on view until the first picture arrives and clears it.
    m_notice = tr("正在启动…");
    // The session moves into the worker, while the tracker remains here and serves the next worker
    // too.
    m_worker = std::make_unique<FaceTrackingWorker>(std::move(opening.session), *m_tracker, m_alertHandler);
    return true;
}

void RenderBaseQt::onUpdateTimer()
{
    if (!m_worker)
        return;
    // Pictures come before the end reason, so one that is still waiting is drawn before the stop
    // is reported.
    if (std::optional<FaceCameraFrame> frame = m_worker->takeFrame()) {
        m_notice.clear();
        renderFaces(*frame);
        ++m_framesDrawn;
        return;
    }
    if (const std::optional<QString> reason = m_worker->endReason()) {
        qCDebug(lcFaceTrack) << "update Camera Frame fail!";
        qCDebug(lcFaceTrack) << *reason;
        // Kept after the stop so the view can show why the picture no longer changes.
        m_notice = *reason;
        m_frameTimer.stop();
        onCaptureFinish();
    }
}

void RenderBaseQt::renderFaces(const FaceCameraFrame &frame)
{
    // A null image still replaces the shown picture and empties the rectangles, and its landmarks
    // are not recorded.
    QPixmap work = QPixmap::fromImage(frame.image.convertToFormat(QImage::Format_RGB32));
    std::vector<FaceBox> boxes;
    if (!work.isNull()) {
        QPainter painter(&work);
        for (const TrackedFace &face : frame.faces) {
            if (face.boundingRect)
                boxes.push_back({*face.boundingRect, face.userId});
            drawLandmarks(painter, face);
        }
    }
    m_shownPixmap = work;
    m_shownBoxes = std::move(boxes);
}

// Drawn into the picture, a 2-pixel line is scaled down with it and all but vanishes in the
// docked panel; drawn over it, the line keeps its width on the screen.
void RenderBaseQt::drawFaceRects(QPainter &painter, const QRect &shownAt) const
{
    if (shownAt.isEmpty() || m_shownBoxes.empty())
        return;
    // Points are scaled first and then moved. A 1280 x 720 picture shown at 320 x 180 from (10,
    // 20) has factor 0.25, so (400, 200) lands on (110, 70). The division is sound because
    // rectangles are stored only along with a non-null picture.
    QTransform toView;
    toView.translate(shownAt.x(), shownAt.y());
    toView.scale(double(shownAt.width()) / m_shownPixmap.width(), double(shownAt.height()) / m_shownPixmap.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(kRectColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen ignores the transform's scale.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const FaceBox &face : m_shownBoxes) {
        painter.setTransform(toView);
        painter.drawRect(face.box);
        // The number is drawn in view coordinates so its digits are not scaled; only its anchor
        // goes through the transform.
        painter.resetTransform();
        painter.drawText(toView.map(face.box.topLeft()), QString::number(face.userId));
    }
    painter.restore();
}

void RenderBaseQt::drawLandmarks(QPainter &painter, const TrackedFace &face)
{
    if (!face.landmarks)
        return;
    if (face.pose)
        qCDebug(lcFaceTrack).nospace() << "pitch:" << face.pose->pitch << " roll:" << face.pose->roll
                                       << " yaw:" << face.pose->yaw;
    // Such a face is not recorded either; exactly 100 landmarks still pass.
    if (face.landmarks->size() > size_t(kMaxLandmarks))
        return;
    LandmarkFrame points;
    for (const CameraLandmark &landmark : *face.landmarks) {
        // Fractions are cut off: (12.9, 40.2) is marked and recorded as (12, 43).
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
    // The picture is painted while the argument is evaluated, so the rectangles land on top of it.
    drawFaceRects(painter, FaceDrawing::drawFitted(painter, m_shownPixmap, view->size()));
    if (!m_notice.isEmpty())
        FaceDrawing::drawNotice(painter, m_notice, view->rect(), !m_shownPixmap.isNull());
}

void RenderBaseQt::onStopUpdate()
{
    m_frameTimer.stop();
    onCaptureFinish();
    m_notice.clear();
}

void RenderBaseQt::onCaptureFinish()
{
    // Does nothing when there is no worker, so it may be called repeatedly.
    m_worker.reset();
}
