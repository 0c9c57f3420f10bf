/*
 * Turns a named pose into a drawable stick figure. The pose selects a set of joint positions,
 * built either by mirroring one side for a front view or by using the same side twice for a side
 * view. Those joints are then joined into limbs, and the sensor places are derived from them,
 * mostly as midpoints. Drawing uses only the finished lines and points, so a new pose needs
 * nothing but new joint positions.
 */
#include "Figure.h"

#include <QPainter>

namespace runimages {

namespace {

// Filled by position in the builders below, so the order of the fields matters.
struct Side
{
    QPointF shoulder, elbow, wrist, hip, knee, ankle, toe;
};

struct Skeleton
{
    QPointF head, neck, pelvis;
    Side sides[2];
};

QPointF mid(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

// Front views: the same figure mirrored; `s` is -1 for the left side, +1 for the right.
Side frontSide(qreal s, QPointF elbow, QPointF wrist, qreal legSpread)
{
    // Multiplying x by s mirrors the side. For the rest pose, with a legSpread of 5, the right
    // knee is at x = 14, the ankle at 13 and the toe at 21, and the left ones at the negatives.
    return {{22 * s, 42},
            {elbow.x() * s, elbow.y()},
            {wrist.x() * s, wrist.y()},
            {11 * s, 104},
            {(9 + legSpread) * s, 148},
            {(8 + legSpread) * s, 190},
            {(16 + legSpread) * s, 196}};
}

Skeleton front(QPointF elbow, QPointF wrist, qreal legSpread)
{
    return {
        {0, 18}, {0, 38}, {0, 102}, {frontSide(-1, elbow, wrist, legSpread), frontSide(1, elbow, wrist, legSpread)}};
}

// Side views face right; both sides coincide.
Skeleton side(QPointF head, QPointF neck, QPointF pelvis, QPointF elbow, QPointF wrist, QPointF knee)
{
    // The neck doubles as the shoulder and the pelvis as the hip, so the limbs between them have
    // zero length. Ankle and toe are fixed, which keeps the feet planted in both side poses.
    const Side s{neck, elbow, wrist, pelvis, knee, {0, 190}, {16, 196}};
    return {head, neck, pelvis, {s, s}};
}

Skeleton skeleton(Figure::Pose pose)
{
    switch (pose) {
    case Figure::Pose::Rest:
        return front({30, 72}, {36, 100}, 5);
    case Figure::Pose::I:
        return front({25, 72}, {26, 102}, 0);
    case Figure::Pose::T:
        return front({52, 42}, {84, 42}, 0);
    case Figure::Pose::Z:
        return side({26, 30}, {16, 46}, {-14, 112}, {26, 78}, {34, 106}, {22, 150});
    case Figure::Pose::S:
        break;
    }
    // Reached by the S pose through its break; it also gives the function a result after the
    // switch.
    return side({0, 18}, {0, 40}, {0, 104}, {34, 44}, {68, 44}, {0, 148});
}

} // namespace

Figure Figure::posed(Pose pose)
{
    const Skeleton k = skeleton(pose);
    Figure f;
    f.head = k.head;
    f.limbs.emplace_back(k.neck, k.pelvis);
    // Three nodes on the trunk and head plus seven for each side make the 17. In side views the
    // pairs coincide, so fewer dots are visible.
    f.nodes = {k.pelvis, mid(k.neck, k.pelvis), k.head};
    for (const Side &s : k.sides) {
        f.limbs.emplace_back(k.neck, s.shoulder);
        f.limbs.emplace_back(s.shoulder, s.elbow);
        f.limbs.emplace_back(s.elbow, s.wrist);
        f.limbs.emplace_back(k.pelvis, s.hip);
        f.limbs.emplace_back(s.hip, s.knee);
        f.limbs.emplace_back(s.knee, s.ankle);
        f.limbs.emplace_back(s.ankle, s.toe);
        f.nodes.push_back(mid(k.neck, s.shoulder));
        f.nodes.push_back(mid(s.shoulder, s.elbow));
        f.nodes.push_back(mid(s.elbow, s.wrist));
        f.nodes.push_back(s.wrist);
        f.nodes.push_back(mid(s.hip, s.knee));
        f.nodes.push_back(mid(s.knee, s.ankle));
        f.nodes.push_back(mid(s.ankle, s.toe));
    }
    return f;
}

// Later shapes cover earlier ones: limbs, then the head, then the nodes, which would be hidden if
// drawn first. The dark outline sets each dot off from the body.
void Figure::draw(QPainter &p, const QColor &body, const QColor &node) const
{
    p.save();
    p.setPen(QPen(body, 10, Qt::SolidLine, Qt::RoundCap));
    for (const QLineF &limb : limbs)
        p.drawLine(limb);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(head, 14, 14);
    p.setPen(QPen(body.darker(300), 1.5));
    p.setBrush(node);
    for (const QPointF &place : nodes)
        p.drawEllipse(place, 4, 4);
    p.restore();
}

} // namespace runimages
