// Pictures of the calibration page (the poses) and of the node calibration notice dialog.
#include "Figure.h"
#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

namespace {

using namespace paint;

// The figure is drawn about x = 0 with its feet at y = 200, so the shift of 12 puts them at 212
// and leaves the bottom of a 260 high picture for the caption. The caption stays at x = 110
// whatever centreX is.
void actor(QPainter &p, Figure::Pose pose, qreal centreX, const QString &caption)
{
    p.save();
    p.translate(centreX, 12);
    Figure::posed(pose).draw(p, glyph, accent);
    p.restore();
    if (!caption.isEmpty())
        drawCentredText(p, caption, 22, 110, 250, glyph);
}

void poseTurn(QPainter &p, int step)
{
    drawNodeTurn(p, step, QPointF(110, 92), 1);
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    p.drawPath(textPath(QStringLiteral("×4"), 22).translated(168, 40));
}

// A mock of the device list showing a suit whose nodes are all linked.
void linkedNodesNotice(QPainter &p)
{
    // The backdrop and the header bar go first because everything later is painted over them.
    p.fillRect(QRectF(0, 0, 420, 260), QColor(37, 40, 45));
    p.fillRect(QRectF(0, 0, 420, 30), QColor(55, 59, 66));
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawPath(textPath(QStringLiteral("设备"), 15).translated(36, 20));
    p.drawPath(textPath(QStringLiteral("磁干扰"), 15).translated(292, 20));
    fillPolygon(p, {{12, 43}, {22, 43}, {17, 49}}, glyph);
    p.setBrush(glyph);
    p.drawPath(textPath(QStringLiteral("Actor1(Live)"), 15).translated(30, 52));
    const char *const names[] = {"骻 部", "后 背", "头 部", "左 肩", "左上臂", "左小臂", "左 手"};
    // Rows are 28 apart from y = 60, so the seventh starts at 228 and ends at 256, just inside the
    // 260 high picture. Another name would run off the bottom.
    qreal y = 60;
    for (const char *name : names) {
        // The two translations add up, which puts the second icon at x = 34 + 266 = 300. The
        // restore undoes both, so the text below is placed in picture coordinates again.
        p.save();
        p.translate(34, y + 5);
        drawNodeIcon(p, true);
        p.translate(266, 0);
        drawMagnetIcon(p, false);
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        p.drawPath(textPath(QString::fromUtf8(name), 14).translated(58, y + 18));
        y += 28;
    }
}

// Changes the pen and brush without restoring them, so a caller that draws on afterwards has to
// set its own.
void stepBadge(QPainter &p, QPointF centre, int step)
{
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(centre, 13, 13);
    drawCentredText(p, QString::number(step), 18, centre.x(), centre.y() + 6.5, Qt::white);
}

void calibrationNotice(QPainter &p)
{
    p.fillRect(QRectF(0, 0, 420, 260), QColor(37, 40, 45));
    for (int step = 1; step <= 3; ++step) {
        // The 420 wide picture is split into three columns of 140, with centres at 70, 210 and
        // 350.
        const qreal x = 70 + 140 * (step - 1);
        drawNodeTurn(p, step, QPointF(x, 150), 0.88);
        stepBadge(p, QPointF(x, 32), step);
    }
}

} // namespace

// Draws in coordinates centred on the node, so the scale shrinks line widths along with the
// shapes, and the painter is restored at the end. Being outside the unnamed namespace, it can be
// called from other files as well. A step other than 1 or 2 gets the upright body, but only step 3
// gets the front line on its left edge.
void drawNodeTurn(QPainter &p, int step, QPointF centre, qreal scale)
{
    p.save();
    p.translate(centre);
    p.scale(scale, scale);
    // The node: its face from above when it lies flat, its edge when it stands; the front in blue.
    const QRectF body = step == 1   ? QRectF(-35, -23, 70, 46)
                        : step == 2 ? QRectF(-35, -7, 70, 14)
                                    : QRectF(-7, -35, 14, 70);
    p.setPen(QPen(glyph, 2));
    p.setBrush(panel);
    p.drawRoundedRect(body, 5, 5);
    p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
    // The front is the bottom edge while the body is wide and the left edge once it is upright.
    // The inset of 6 exceeds the corner radius of 5, so the line's end points lie on the straight
    // part of the edge; in step 1 it runs from x = -29 to 29.
    if (step == 3)
        p.drawLine(QPointF(body.left(), body.top() + 6), QPointF(body.left(), body.bottom() - 6));
    else
        p.drawLine(QPointF(body.left() + 6, body.bottom()), QPointF(body.right() - 6, body.bottom()));
    // The dot sits on the node's face, which is in view only in step 1.
    if (step == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QPointF(0, -6), 5, 5);
    }
    // Turns counter-clockwise, seen from above.
    p.setPen(QPen(amber, 4, Qt::SolidLine, Qt::RoundCap));
    arcArrow(p, QPointF(0, 0), 62, 100, 300, 12, 9);
    p.restore();
}

// Nothing is painted here: each entry pairs a path and a size with a function that draws when it
// is handed a painter. The coordinates in those functions are fixed, so a size cannot change
// without them. The side-view poses get a smaller centreX because they reach to the right; the S
// pose has its wrists at x = 68, which lands at 80 + 68 = 148.
void addCalibrationPictures(std::vector<RunImage> &images)
{
    using Pose = Figure::Pose;
    const QSize actorSize(220, 260);
    images.push_back({"Resources/Images/actor1.png", actorSize, [](QPainter &p) { actor(p, Pose::Rest, 110, {}); }});
    images.push_back({"Resources/Images/actor2.png", actorSize, [](QPainter &p) { actor(p, Pose::Z, 100, "Z-Pose"); }});
    images.push_back({"Resources/Images/actor3.png", actorSize, [](QPainter &p) { actor(p, Pose::I, 110, "I-Pose"); }});
    images.push_back({"Resources/Images/actor4.png", actorSize, [](QPainter &p) { actor(p, Pose::T, 110, "T-Pose"); }});
    images.push_back({"Resources/Images/actor5.png", actorSize, [](QPainter &p) { actor(p, Pose::S, 80, "S-Pose"); }});
    const QSize poseSize(220, 180);
    // The step is captured by value because the function is called after the loop variable is
    // gone.
    for (int step = 1; step <= 3; ++step)
        images.push_back({QStringLiteral("Resources/Images/pose%1.png").arg(step), poseSize,
                          [step](QPainter &p) { poseTurn(p, step); }});
    images.push_back({"Resources/Images/nodeLinked_Notice.png", QSize(420, 260), linkedNodesNotice});
    images.push_back({"Resources/Images/NodeCalibration_Notice.png", QSize(420, 260), calibrationNotice});
}

} // namespace runimages
