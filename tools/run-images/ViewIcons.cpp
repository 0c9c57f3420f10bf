// The view panel's tool buttons (32 x 32, shown at 30 x 24).
#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

namespace {

using paint::arrowHead;

void rotate(QPainter &p)
{
    // The arc runs counter-clockwise from 60 to 340 degrees, leaving a gap of 80. The head sits at
    // its start, near (21, 7.3), so the arrow reads as clockwise; (0.7, 0.7) is close enough to a
    // unit vector.
    p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
    arrowHead(p, QPointF(22.5, 8.5), QPointF(0.7, 0.7));
}

void translate(QPainter &p)
{
    // The shafts stop 2 pixels short of the tips. Each head is 5 long, so it covers the shaft's
    // end: the upper one spans y 3 to 8 over a shaft that starts at 5.
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
    p.drawLine(QPointF(5, 16), QPointF(27, 16));
    arrowHead(p, QPointF(16, 3), QPointF(0, -1));
    arrowHead(p, QPointF(16, 29), QPointF(0, 1));
    arrowHead(p, QPointF(3, 16), QPointF(-1, 0));
    arrowHead(p, QPointF(29, 16), QPointF(1, 0));
}

void scale(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 15, 15));
    // The handle starts just at the lens's lower right edge, and the two lines after it form a
    // plus at the centre of the lens.
    p.drawLine(QPointF(18, 18), QPointF(27, 27));
    p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
    p.drawLine(QPointF(12.5, 9), QPointF(12.5, 16));
}

void following(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.drawLine(QPointF(16, 2), QPointF(16, 9));
    p.drawLine(QPointF(16, 23), QPointF(16, 30));
    p.drawLine(QPointF(2, 16), QPointF(9, 16));
    p.drawLine(QPointF(23, 16), QPointF(30, 16));
    // Set only now, so that the ring stays hollow and just the centre dot is filled.
    p.setBrush(paint::glyph);
    p.drawEllipse(QRectF(13, 13, 6, 6));
}

} // namespace

void addViewIcons(std::vector<RunImage> &images)
{
    const QSize size(32, 32);
    images.push_back({"Resources/Images/rotate.png", size, rotate});
    images.push_back({"Resources/Images/translate.png", size, translate});
    images.push_back({"Resources/Images/scale.png", size, scale});
    images.push_back({"Resources/Images/sceneFollowing.png", size, following});
}

} // namespace runimages
