#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

// Pictures of faces far from the camera, made from the synthetic camera's drawn face: cut out of
// one of its pictures with a margin and scaled down onto a plain wall.
namespace DistantFaces {

struct Face
{
    QPoint at;     // the top-left corner of the face's box in the new picture
    int width;     // the box's width there (the synthetic face's box is about 170 pixels)
    int frame = 0; // the synthetic camera's picture it comes from, for its turn
};

// Six faces of 86 to 104 pixels across a picture, as on a group photograph, each turned its own
// way; the largest is the one at kLargestInGroup.
std::vector<Face> group();
constexpr size_t kLargestInGroup = 4;

// A 640 x 480 picture holding `faces`.
QImage picture(const std::vector<Face> &faces);
// Where `face` truly is in its picture: the box from brows to chin and temple to temple.
QRect box(const Face &face);

} // namespace DistantFaces
