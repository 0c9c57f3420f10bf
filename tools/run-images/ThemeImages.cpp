// Small marks the dark theme's style sheets name (check marks, arrows, dock buttons).
#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

namespace {

using namespace paint;

void check(QPainter &p, const QColor &colour)
{
    // The pen takes the colour passed in, so the enabled and disabled marks have the same shape.
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{2.5, 6.5}, {5, 9}, {9.5, 3.5}}));
}

// A dash across the middle of the 12-pixel square, for a box that is neither checked nor clear.
void partial(QPainter &p)
{
    p.setPen(QPen(glyph, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 6), QPointF(9, 6));
}

void arrow(QPainter &p, qreal direction, const QColor &colour)
{
    // With direction 1 the base lies at y 4 and the tip at y 8, pointing down; with -1 the base is
    // at 8 and the tip at 4, pointing up.
    fillPolygon(p, {{2.5, 6 - 2 * direction}, {9.5, 6 - 2 * direction}, {6, 6 + 2 * direction}}, colour);
}

// The open mark points down and the closed one points right.
void branch(QPainter &p, bool open)
{
    if (open)
        fillPolygon(p, {{2.5, 4}, {9.5, 4}, {6, 8.5}}, dim);
    else
        fillPolygon(p, {{4, 2.5}, {4, 9.5}, {8.5, 6}}, dim);
}

// The two strokes cross at (6, 6), the centre of the square.
void dockClose(QPainter &p)
{
    p.setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(9, 9));
    p.drawLine(QPointF(9, 3), QPointF(3, 9));
}

void dockFloat(QPainter &p)
{
    p.setPen(QPen(glyph, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 1.5, 6, 6));
    // The front square is filled so that it hides the corner of the rear one, where both cover 4.5
    // to 7.5 in x and y. Drawing order matters: the rear square has to come first.
    p.setBrush(panel);
    p.drawRect(QRectF(1.5, 4.5, 6, 6));
}

} // namespace

void addThemeImages(std::vector<RunImage> &images)
{
    // The style sheets refer to these images by name, so a change of folder or file name has to be
    // made there as well.
    const QString dir = QStringLiteral("Resources/QSS/Theme/dark/images/");
    // The coordinates above assume this 12 x 12 canvas with its centre at 6; another size would
    // leave the marks off centre.
    const QSize size(12, 12);
    images.push_back({dir + "check.png", size, [](QPainter &p) { check(p, Qt::white); }});
    images.push_back({dir + "check_disabled.png", size, [](QPainter &p) { check(p, dim); }});
    images.push_back({dir + "partial.png", size, partial});
    images.push_back({dir + "down_arrow.png", size, [](QPainter &p) { arrow(p, 1, glyph); }});
    images.push_back({dir + "down_arrow_disabled.png", size, [](QPainter &p) { arrow(p, 1, dim); }});
    images.push_back({dir + "up_arrow.png", size, [](QPainter &p) { arrow(p, -1, glyph); }});
    images.push_back({dir + "up_arrow_disabled.png", size, [](QPainter &p) { arrow(p, -1, dim); }});
    images.push_back({dir + "branch_closed.png", size, [](QPainter &p) { branch(p, false); }});
    images.push_back({dir + "branch_open.png", size, [](QPainter &p) { branch(p, true); }});
    images.push_back({dir + "dock_close.png", size, dockClose});
    images.push_back({dir + "dock_float.png", size, dockFloat});
}

} // namespace runimages
