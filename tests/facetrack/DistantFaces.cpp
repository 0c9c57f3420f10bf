/*
 * Makes test pictures of small faces whose true boxes are known. For each Face the synthetic
 * camera's picture and true box are taken at the same frame number, and picture() and box() work
 * out the same scale, wanted width over true width, so the reported box stays where the face was
 * drawn.
 */
#include "DistantFaces.h"

#include "facetrack/camera/SyntheticFaceSession.h"

#include <QPainter>

namespace DistantFaces {

namespace {

// Enough of the head around the box for the detector to take it for one: hair, jaw, cheeks.
QRect cutOut(const QRect &truth)
{
    // Two fifths of the box's width on all four sides, above and below too: a box 170 wide gets 68
    // pixels.
    const int margin = truth.width() * 2 / 5;
    return truth.adjusted(-margin, -margin, margin, margin);
}

double scaleOf(const Face &face, const QRect &truth)
{
    return double(face.width) / truth.width();
}

} // namespace

std::vector<Face> group()
{
    return {{QPoint(40, 60), 88},       {QPoint(270, 60), 90, 200},   {QPoint(500, 60), 86, 400},
            {QPoint(40, 290), 92, 600}, {QPoint(270, 290), 104, 800}, {QPoint(500, 290), 90, 1000}};
}

QImage picture(const std::vector<Face> &faces)
{
    QImage out(SyntheticFaceSession::kWidth, SyntheticFaceSession::kHeight, QImage::Format_RGB32);
    out.fill(QColor(43, 47, 58));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Face &face : faces) {
        const QRect truth = *SyntheticFaceSession::truthAt(face.frame).boundingRect;
        const QRect source = cutOut(truth);
        const double scale = scaleOf(face, truth);
        // The scaled margin is taken off so that the box's corner, not the cut-out's, lands on
        // face.at.
        const QRectF target(face.at.x() - (truth.left() - source.left()) * scale,
                            face.at.y() - (truth.top() - source.top()) * scale, source.width() * scale,
                            source.height() * scale);
        painter.drawImage(target, SyntheticFaceSession::pictureAt(face.frame), source);
    }
    return out;
}

QRect box(const Face &face)
{
    const QRect truth = *SyntheticFaceSession::truthAt(face.frame).boundingRect;
    const double scale = scaleOf(face, truth);
    return QRect(face.at, QSize(face.width, int(truth.height() * scale + 0.5)));
}

} // namespace DistantFaces
