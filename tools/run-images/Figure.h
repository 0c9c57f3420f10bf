#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>

#include <vector>

class QPainter;

namespace runimages {

// A performer in the suit as a stick figure 200 units tall: feet at y = 200, centred on x = 0.
struct Figure
{
    enum class Pose { Rest, I, T, Z, S };

    QPointF head;
    std::vector<QLineF> limbs;
    std::vector<QPointF> nodes; // the places of the suit's 17 sensor nodes

    static Figure posed(Pose pose);
    // Limbs in `body`, sensor nodes as dots in `node`, in the painter's current transform.
    void draw(QPainter &p, const QColor &body, const QColor &node) const;
};

} // namespace runimages
