/*
 * Paints the tool button icons in code on small square pixmaps. Each picture is a function handed
 * to a shared helper that prepares the canvas and the painter. The checkable buttons pair two such
 * pictures in one icon, and Qt picks between them by the button's checked state.
 */
#include "PanelIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace PanelIcons {

namespace {

constexpr int kSize = 32;
const QColor kIdle(200, 200, 200);
const QColor kActive(0, 160, 230);

// `paint` runs before this returns, so the callers' lambdas may capture their arguments by
// reference.
QPixmap draw(const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(kSize, kSize);
    // A new pixmap has undefined content, so it must be cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap;
}

QIcon toggle(const QPixmap &off, const QPixmap &on)
{
    QIcon icon;
    icon.addPixmap(off, QIcon::Normal, QIcon::Off);
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
    return icon;
}

// Corner brackets around a head: the face the tracker follows.
QPixmap trackPicture(const QColor &colour)
{
    return draw([&](QPainter &p) {
        p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::SquareCap));
        const int a = 4, b = 28, l = 7;
        for (const QPoint &corner : {QPoint(a, a), QPoint(b, a), QPoint(a, b), QPoint(b, b)}) {
            // Both arms point inwards: at corner (28, 4) dx is -7 and dy is 7, giving lines to
            // (21, 4) and (28, 11).
            const int dx = corner.x() == a ? l : -l;
            const int dy = corner.y() == a ? l : -l;
            p.drawLine(corner, corner + QPoint(dx, 0));
            p.drawLine(corner, corner + QPoint(0, dy));
        }
        p.setPen(QPen(colour, 2));
        // Centred on the canvas: 10.5 + 11 / 2 and 9 + 14 / 2 are both 16.
        p.drawEllipse(QRectF(10.5, 9, 11, 14));
    });
}

QPixmap dot(const QColor &fill, const QColor &ring)
{
    return draw([&](QPainter &p) {
        p.setPen(QPen(ring, 2));
        p.setBrush(fill);
        p.drawEllipse(QRectF(7, 7, 18, 18));
    });
}

} // namespace

QIcon refresh()
{
    return QIcon(draw([](QPainter &p) {
        p.setPen(QPen(kIdle, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; the 70
        // degrees left open make room for the arrow head.
        p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(21, 4);
        head.lineTo(27, 10);
        head.lineTo(19, 12);
        head.closeSubpath();
        p.fillPath(head, kIdle);
    }));
}

QIcon track()
{
    return toggle(trackPicture(kIdle), trackPicture(kActive));
}

QIcon record()
{
    return toggle(dot(QColor(150, 50, 50), kIdle), dot(QColor(235, 40, 40), QColor(255, 200, 200)));
}

QIcon play()
{
    const QPixmap off = draw([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kIdle);
        p.drawPolygon(QPolygonF({QPointF(10, 7), QPointF(25, 16), QPointF(10, 25)}));
    });
    const QPixmap on = draw([](QPainter &p) {
        p.fillRect(QRectF(9, 8, 5, 16), kActive);
        p.fillRect(QRectF(18, 8, 5, 16), kActive);
    });
    return toggle(off, on);
}

} // namespace PanelIcons
