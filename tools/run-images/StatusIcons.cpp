// Link and state indicators: the status bar's boxes (30 x 20), the device tree (16 x 16), the
// forwarding warning and the USB state icon.
#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

namespace {

using namespace paint;

// The painter's state is not restored here, so this is meant for a painter used for one picture,
// unlike the shared icons below that save and restore.
void chargePlate(QPainter &p, bool linked)
{
    const QColor colour = linked ? green : dim;
    p.setPen(QPen(colour, 1.5));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(2.5, 6.5, 25, 9), 3, 3);
    // The bolt is drawn after the plate and crosses it, reaching from y 1 to 19 while the plate
    // covers only 6.5 to 15.5.
    fillPolygon(p, {{16.5, 1}, {10, 11.5}, {14.5, 11.5}, {13, 19}, {20, 8.5}, {15.5, 8.5}, {17.5, 1}}, colour);
}

void warning(QPainter &p)
{
    // Outline and fill share one colour, so the round joins simply soften the triangle's corners
    // and widen it by one pixel all round.
    p.setPen(QPen(amber, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(amber);
    p.drawPolygon(QPolygonF({{10, 2.5}, {18.5, 17.5}, {1.5, 17.5}}));
    // The exclamation mark's bar has round caps that add a pixel at each end; the dot below it is
    // filled without a pen.
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 7.5), QPointF(10, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(10, 15), 1.2, 1.2);
}

void usbRed(QPainter &p)
{
    p.setPen(QPen(red, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 19), QPointF(12, 6));
    p.drawPolyline(QPolygonF({{12, 16}, {7, 12.5}, {7, 10}}));
    p.drawPolyline(QPolygonF({{12, 14}, {17, 11}, {17, 8.5}}));
    // The head's base lies at y 6.5 and so covers the top of the trunk, which ends at 6. The call
    // also leaves the brush red, and the circles and the square below depend on that for their
    // fill.
    arrowHead(p, QPointF(12, 2), QPointF(0, -1), 4.5, 3);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(7, 9), 2, 2);
    p.drawRect(QRectF(15.2, 5.5, 3.6, 3.6));
    p.drawEllipse(QPointF(12, 20), 2.6, 2.6);
}

} // namespace

// The welcome page draws this scaled and carries on with the same painter, so the state is saved
// and restored.
void drawRouterIcon(QPainter &p, bool linked)
{
    p.save();
    const QColor colour = linked ? green : dim;
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The antennas go first, so that the box covers their lower ends at y 9.
    p.drawLine(QPointF(8, 9), QPointF(6, 2.5));
    p.drawLine(QPointF(22, 9), QPointF(24, 2.5));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(2.5, 9, 25, 9), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (qreal x : {9.0, 15.0, 21.0})
        p.drawEllipse(QPointF(x, 13.5), 1.6, 1.6);
    p.restore();
}

void drawNodeIcon(QPainter &p, bool linked)
{
    p.save();
    // Linked nodes are a solid green square; the others only an outline, so the two states differ
    // in shape as well as in colour.
    if (linked) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
    } else {
        p.setPen(QPen(dim, 1.5));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    // The centre dot is white to stand out on the green fill, and dim like the outline when there
    // is no fill.
    p.setBrush(linked ? QColor(Qt::white) : dim);
    p.drawEllipse(QPointF(8, 8), 2, 2);
    p.restore();
}

void drawMagnetIcon(QPainter &p, bool disturbed)
{
    p.save();
    QPainterPath horseshoe;
    horseshoe.moveTo(4.5, 2);
    horseshoe.lineTo(4.5, 8.5);
    // From 180 degrees a positive sweep of 180 runs through the bottom to the right side. The
    // circle's centre is (8, 8.5), so the arc starts exactly at (4.5, 8.5), where the left leg
    // ends, and no connecting line appears.
    horseshoe.arcTo(QRectF(4.5, 5, 7, 7), 180, 180);
    horseshoe.lineTo(11.5, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(disturbed ? red : dim, 3.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(horseshoe);
    // The light pole tips are painted over the ends of the legs, so they must come after the
    // horseshoe. Flat caps keep them exactly 3 pixels long.
    p.setPen(QPen(glyph, 3.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 4.5));
    p.drawLine(QPointF(11.5, 1.5), QPointF(11.5, 4.5));
    p.restore();
}

void addStatusIcons(std::vector<RunImage> &images)
{
    // The lambdas fix the state argument, giving each pair of files one drawing function and the
    // same geometry.
    const QSize box(30, 20);
    images.push_back({"Resources/Images/chargeLinked.png", box, [](QPainter &p) { chargePlate(p, true); }});
    images.push_back({"Resources/Images/chargeNotLinked.png", box, [](QPainter &p) { chargePlate(p, false); }});
    images.push_back({"Resources/Images/routerLinked.png", box, [](QPainter &p) { drawRouterIcon(p, true); }});
    images.push_back({"Resources/Images/routerNotLinked.png", box, [](QPainter &p) { drawRouterIcon(p, false); }});
    const QSize tree(16, 16);
    images.push_back({"Resources/Images/nodeLinked.png", tree, [](QPainter &p) { drawNodeIcon(p, true); }});
    images.push_back({"Resources/Images/nodeNotLinked.png", tree, [](QPainter &p) { drawNodeIcon(p, false); }});
    images.push_back({"Resources/Images/inMagnetic.png", tree, [](QPainter &p) { drawMagnetIcon(p, true); }});
    images.push_back({"Resources/Images/notInMagnetic.png", tree, [](QPainter &p) { drawMagnetIcon(p, false); }});
    images.push_back({"Resources/Images/warning.png", QSize(20, 20), warning});
    images.push_back({"Resources/Images/USBRed.png", QSize(24, 24), usbRed});
}

} // namespace runimages
