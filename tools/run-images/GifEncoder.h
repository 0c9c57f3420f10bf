#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

// A minimal GIF89a writer for looping animations (Qt reads GIF but cannot write it).
namespace gif {

struct Animation
{
    QVector<QRgb> palette;     // at most 256 colours, shared by every frame
    int transparentIndex = -1; // palette entry shown as transparent, -1 for none
    int delayCentiseconds = 10;
    QVector<QImage> frames; // Format_Indexed8, all of one size, indices into `palette`
};

// Encodes `animation` as a GIF that loops for ever; each frame replaces the previous one.
QByteArray encode(const Animation &animation);

} // namespace gif
