/*
 * Builds a spinner as twelve palette frames ready for the GIF encoder. The palette comes first,
 * because the drawing step takes its brush colours from it and the indexing step maps pixels back
 * to it. Each frame is painted antialiased on an ARGB canvas, then cut down to one palette index
 * per pixel. Between frames only the age of each dot changes, so the bright dot moves one place
 * per step and the last frame leads back into the first.
 */
#include "LoadingAnimation.h"

#include "Paint.h"

#include <QPainter>
#include <QtMath>

#include <climits>

namespace runimages {

namespace {

constexpr int dots = 12;
constexpr int side = 100;

// Palette entry 0 is transparent; entry 1 + k is the dot k steps behind the bright one.
QColor dotColour(int age)
{
    // Dividing by dots - 1 makes the ends exact: age 0 gives t = 0, the pure accent, and age 11
    // gives t = 1, the faded grey.
    const qreal t = qreal(age) / (dots - 1);
    const QColor faded(78, 84, 94);
    return QColor::fromRgbF(paint::accent.redF() + (faded.redF() - paint::accent.redF()) * t,
                            paint::accent.greenF() + (faded.greenF() - paint::accent.greenF()) * t,
                            paint::accent.blueF() + (faded.blueF() - paint::accent.blueF()) * t);
}

int nearestDot(QRgb colour, const QVector<QRgb> &palette)
{
    int best = 1;
    int bestDistance = INT_MAX;
    // The search starts at 1 so that an opaque pixel can never be mapped to the transparent entry
    // 0.
    for (int i = 1; i < palette.size(); ++i) {
        const int dr = qRed(colour) - qRed(palette.at(i));
        const int dg = qGreen(colour) - qGreen(palette.at(i));
        const int db = qBlue(colour) - qBlue(palette.at(i));
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// GIF transparency is all or nothing: an antialiased dot is cut at half coverage.
QImage frame(int step, const QVector<QRgb> &palette)
{
    QImage canvas(side, side, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < dots; ++i) {
        // Adding dots keeps the remainder non-negative: step 2 and dot 11 give (2 - 11 + 12) % 12
        // = 3, three steps behind the bright dot.
        const int age = (step - i + dots) % dots;
        // Dot 0 sits at the top and the index runs clockwise: dot 3 gets 90 - 90 = 0 degrees, the
        // right-hand side.
        const qreal angle = qDegreesToRadians(90.0 - 360.0 * i / dots);
        p.setBrush(QColor::fromRgb(palette.at(1 + age)));
        p.drawEllipse(QPointF(50 + 36 * std::cos(angle), 50 - 36 * std::sin(angle)), 7.5 - 0.3 * age, 7.5 - 0.3 * age);
    }
    // Painting must end before the canvas pixels are read below.
    p.end();

    QImage indexed(side, side, QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < side; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        uchar *to = indexed.scanLine(y);
        for (int x = 0; x < side; ++x) {
            to[x] = 0;
            if (qAlpha(from[x]) < 128)
                continue;
            to[x] = uchar(nearestDot(from[x], palette));
        }
    }
    return indexed;
}

} // namespace

gif::Animation loadingAnimation()
{
    gif::Animation animation;
    animation.palette.append(qRgba(0, 0, 0, 0));
    for (int age = 0; age < dots; ++age)
        animation.palette.append(dotColour(age).rgb());
    animation.transparentIndex = 0;
    // Twelve frames of 8 centiseconds make one turn in 0.96 seconds.
    animation.delayCentiseconds = 8;
    for (int step = 0; step < dots; ++step)
        animation.frames.append(frame(step, animation.palette));
    return animation;
}

} // namespace runimages
