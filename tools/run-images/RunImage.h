#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace runimages {

// One picture of the run tree: its path under resources/, its size and how it is drawn.
struct RunImage
{
    QString path;
    QSize size;
    std::function<void(QPainter &)> draw;
};

// Every PNG the generator writes, in a fixed order.
std::vector<RunImage> runImages();

// Draws one picture on a transparent canvas of its size, antialiased, with the light 2-pixel
// round-capped pen that most icons stroke with.
QImage render(const RunImage &image);

} // namespace runimages
