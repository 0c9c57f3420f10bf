// Icons of the file commands and of the recording-file dock's buttons (24 x 24).
#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

namespace {

using namespace paint;

// The darker back goes first and the slanted front is laid over it. Both share the bottom edge
// from x = 2.5 to 19.5, so the folder looks open at the top.
void open(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(amber.darker(135));
    QPainterPath back;
    back.moveTo(2.5, 4.5);
    back.lineTo(9, 4.5);
    back.lineTo(11, 7);
    back.lineTo(19.5, 7);
    back.lineTo(19.5, 19.5);
    back.lineTo(2.5, 19.5);
    back.closeSubpath();
    p.drawPath(back);
    fillPolygon(p, {{6, 10.5}, {22.5, 10.5}, {19.5, 19.5}, {2.5, 19.5}}, amber);
}

// Three corners are rounded with curves and the top right one is cut off straight. The light
// shapes are laid on the body, and the last rectangle returns to the body colour to look like an
// opening in the upper one.
void save(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    QPainterPath body;
    body.moveTo(3, 4.5);
    body.quadTo(3, 3, 4.5, 3);
    body.lineTo(17.5, 3);
    body.lineTo(21, 6.5);
    body.lineTo(21, 19.5);
    body.quadTo(21, 21, 19.5, 21);
    body.lineTo(4.5, 21);
    body.quadTo(3, 21, 3, 19.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(glyph);
    p.drawRect(QRectF(7, 3, 9, 6));
    p.drawRoundedRect(QRectF(6, 12.5, 12, 8.5), 1, 1);
    p.setBrush(accent);
    p.drawRect(QRectF(12.5, 4, 2, 4));
}

// Sets only the brush; the outline comes from the pen the caller has chosen.
void sheet(QPainter &p, const QRectF &rect)
{
    p.setBrush(panel);
    p.drawRoundedRect(rect, 1.5, 1.5);
}

// The second sheet is filled, so it hides the part of the first that it overlaps. The text lines
// come last and fit inside that second sheet.
void copy(QPainter &p)
{
    p.setPen(QPen(glyph, 1.5));
    sheet(p, QRectF(3.5, 2.5, 11, 14));
    sheet(p, QRectF(9.5, 7.5, 11, 14));
    for (qreal y : {11.5, 14.5, 17.5})
        p.drawLine(QPointF(12, y), QPointF(18, y));
}

void paste(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(amber.darker(140));
    p.drawRoundedRect(QRectF(4, 4, 16, 18), 2, 2);
    p.setBrush(glyph);
    p.drawRect(QRectF(7, 7.5, 10, 12));
    p.setBrush(dim);
    p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1, 1);
    p.setPen(QPen(dim, 1.2));
    for (qreal y : {11.0, 13.5, 16.0})
        p.drawLine(QPointF(9, y), QPointF(15, y));
}

// The can is an open polyline, which Qt neither closes nor fills, so its top stays open below the
// lid.
void trash(QPainter &p)
{
    p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(QPolygonF({{9.5, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {14.5, 6.5}}));
    p.drawPolyline(QPolygonF({{6, 9}, {7.2, 20.5}, {16.8, 20.5}, {18, 9}}));
    p.setPen(QPen(red, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10.5), QPointF(10.3, 18));
    p.drawLine(QPointF(14, 10.5), QPointF(13.7, 18));
}

// Uses whatever pen the painter arrives with, so callers must run it before setting the pen for
// their mark. The third line stops at x = 10 to leave room for that mark, which starts at 12.5.
void listLines(QPainter &p)
{
    p.drawLine(QPointF(3, 5), QPointF(17, 5));
    p.drawLine(QPointF(3, 10), QPointF(17, 10));
    p.drawLine(QPointF(3, 15), QPointF(10, 15));
}

void addToList(QPainter &p)
{
    listLines(p);
    p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 12.5), QPointF(17, 21.5));
    p.drawLine(QPointF(12.5, 17), QPointF(21.5, 17));
}

void takeFromList(QPainter &p)
{
    listLines(p);
    p.setPen(QPen(red, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 17), QPointF(21.5, 17));
}

// The underline uses the painter's incoming pen and so has to come before the pen is switched off.
// The pencil is laid out along the x axis and then turned by -45 degrees, which points its tip
// down and to the left: (-10.5, 0) ends up near (5.6, 17.4), above the line at 21.
void rename(QPainter &p)
{
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.save();
    p.translate(13, 10);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    p.drawRect(QRectF(-6, -2.5, 12, 5));
    p.setBrush(glyph);
    p.drawRect(QRectF(6.5, -2.5, 2.5, 5));
    fillPolygon(p, {{-6, -2.5}, {-6, 2.5}, {-10.5, 0}}, glyph.darker(130));
    // This small triangle follows the slope of the cone under it: 1.5 from the tip of a cone 4.5
    // long and 2.5 in half width, the half width is about 0.83.
    fillPolygon(p, {{-9, -0.85}, {-9, 0.85}, {-10.5, 0}}, ink);
    p.restore();
}

void refresh(QPainter &p)
{
    // The two arrows differ only in their angles of 110 and 290, half a turn apart, so the icon
    // looks the same upside down.
    arcArrow(p, QPointF(12, 12), 7.5, 110, -130, 5, 3.5);
    arcArrow(p, QPointF(12, 12), 7.5, 290, -130, 5, 3.5);
}

} // namespace

// The drawing functions are passed by name. Their unnamed namespace hides any global C functions
// called open or rename, so the names are not ambiguous here. The one for delete.png is called
// trash, since delete is a C++ keyword.
void addFileIcons(std::vector<RunImage> &images)
{
    const QSize size(24, 24);
    images.push_back({"Resources/Images/open.png", size, open});
    images.push_back({"Resources/Images/save.png", size, save});
    images.push_back({"Resources/Images/copy.png", size, copy});
    images.push_back({"Resources/Images/paste.png", size, paste});
    images.push_back({"Resources/Images/delete.png", size, trash});
    images.push_back({"Resources/Images/addToList.png", size, addToList});
    images.push_back({"Resources/Images/takeFromList.png", size, takeFromList});
    images.push_back({"Resources/Images/rename.png", size, rename});
    images.push_back({"Resources/Images/refresh.png", size, refresh});
}

} // namespace runimages
