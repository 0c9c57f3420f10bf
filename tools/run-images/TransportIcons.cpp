// Play, record and frame-stepping icons of the time line and the plot and recording docks.
#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

namespace {

using namespace paint;

// Saves and restores the painter, so bars and triangles can be combined in either order without
// disturbing each other.
void bar(QPainter &p, qreal x, qreal top, qreal height, const QColor &colour = glyph)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(x, top, 2.5, height), 0.8, 0.8);
    p.restore();
}

// A triangle pointing right (or left when `width` is negative) from base x, centred on y 12.
void triangle(QPainter &p, qreal baseX, qreal width, qreal height, const QColor &colour = glyph)
{
    fillPolygon(p, {{baseX, 12 - height / 2}, {baseX, 12 + height / 2}, {baseX + width, 12}}, colour);
}

void right(QPainter &p)
{
    // Base at x 8 and tip at 8 + 11 = 19, with y running from 5 to 19.
    triangle(p, 8, 11, 14);
}
void left(QPainter &p)
{
    // The mirror image about x 12: the base moves from 8 to 24 - 8 = 16 and the negative width
    // puts the tip at 5.
    triangle(p, 16, -11, 14);
}

void toRight(QPainter &p)
{
    // The tip ends at 15.5, one pixel short of the bar that covers 16.5 to 19.
    triangle(p, 6, 9.5, 14);
    bar(p, 16.5, 5, 14);
}

void toLeft(QPainter &p)
{
    // Mirrors toRight: the bar covers 5 to 7.5 and the tip stops at 18 - 9.5 = 8.5.
    bar(p, 5, 5, 14);
    triangle(p, 18, -9.5, 14);
}

void rightMax(QPainter &p)
{
    // The first tip reaches 10.5 and so overlaps the second base at 10 by half a pixel, which
    // joins the two triangles.
    triangle(p, 3, 7.5, 12);
    triangle(p, 10, 7.5, 12);
    bar(p, 18.5, 6, 12);
}

void leftMax(QPainter &p)
{
    // Each position is the mirror of rightMax about x 12, so a change to one icon needs the
    // matching change in the other.
    bar(p, 3, 6, 12);
    triangle(p, 21, -7.5, 12);
    triangle(p, 14, -7.5, 12);
}

void pause(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    // The bars cover 6.5 to 10.5 and 13.5 to 17.5, symmetrical about x 12.
    p.drawRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1);
    p.drawRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1);
}

void play(QPainter &p)
{
    // The base at 7 and the tip at 20 place the shape slightly right of centre, as a triangle
    // carries its weight at the base.
    triangle(p, 7, 13, 15, green);
}

void stop(QPainter &p)
{
    p.setPen(Qt::NoPen);
    // The same 12-pixel square as in stopRecord; the dim colour and slightly tighter corners tell
    // the two apart.
    p.setBrush(dim);
    p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
}

void record(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawEllipse(QPointF(12, 12), 7, 7);
}

void stopRecord(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
}

void loopArrows(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The lower path is this one turned by half a turn about (12, 12): (4, 13) becomes (20, 11)
    // and (16.5, 7) becomes (7.5, 17).
    QPainterPath top;
    top.moveTo(4, 13);
    top.lineTo(4, 10);
    top.quadTo(4, 7, 7, 7);
    top.lineTo(16.5, 7);
    p.drawPath(top);
    QPainterPath bottom;
    bottom.moveTo(20, 11);
    bottom.lineTo(20, 14);
    bottom.quadTo(20, 17, 17, 17);
    bottom.lineTo(7.5, 17);
    p.drawPath(bottom);
    // Both heads are drawn after both paths because arrowHead sets a brush. Drawn earlier, it
    // would cause the lower open path to be filled.
    arrowHead(p, QPointF(20.5, 7), QPointF(1, 0), 4.5, 3.5);
    arrowHead(p, QPointF(3.5, 17), QPointF(-1, 0), 4.5, 3.5);
}

void loop(QPainter &p)
{
    loopArrows(p, glyph);
}
// Looping is on: the arrows take the accent colour.
void stopLoop(QPainter &p)
{
    loopArrows(p, accent);
}

// Narrow enough for the content of a 30-pixel push button.
void chevron(QPainter &p, qreal direction)
{
    p.setPen(QPen(glyph, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With direction 1 the x values are 3.5, 8.5, 3.5, pointing right; with -1 they are 8.5, 3.5,
    // 8.5, pointing left.
    p.drawPolyline(QPolygonF({{6 - 2.5 * direction, 3}, {6 + 2.5 * direction, 8}, {6 - 2.5 * direction, 13}}));
}

} // namespace

void addTransportIcons(std::vector<RunImage> &images)
{
    const QSize size(24, 24);
    images.push_back({"Resources/Images/right.png", size, right});
    images.push_back({"Resources/Images/left.png", size, left});
    images.push_back({"Resources/Images/toRight.png", size, toRight});
    images.push_back({"Resources/Images/toLeft.png", size, toLeft});
    images.push_back({"Resources/Images/rightMax.png", size, rightMax});
    images.push_back({"Resources/Images/leftMax.png", size, leftMax});
    images.push_back({"Resources/Images/pause.png", size, pause});
    images.push_back({"Resources/Images/play.png", size, play});
    images.push_back({"Resources/Images/stop.png", size, stop});
    images.push_back({"Resources/Images/record.png", size, record});
    images.push_back({"Resources/Images/stopRecord.png", size, stopRecord});
    images.push_back({"Resources/Images/loop.png", size, loop});
    images.push_back({"Resources/Images/stopLoop.png", size, stopLoop});
    // The chevrons are centred on (6, 8) and so need this 12 x 16 canvas instead of the 24-pixel
    // one.
    images.push_back({"Resources/Images/left_lArrow.png", QSize(12, 16), [](QPainter &p) { chevron(p, -1); }});
    images.push_back({"Resources/Images/right_lArrow.png", QSize(12, 16), [](QPainter &p) { chevron(p, 1); }});
}

} // namespace runimages
