// The window icon, the About dialog's product picture and the notice dialog's welcome page.
#include "Figure.h"
#include "ImageFamilies.h"
#include "Paint.h"

#include <QLinearGradient>
#include <QPainter>

namespace runimages {

namespace {

using namespace paint;

// Fixes the side at 64, the size registered for this icon, so that the mark fits the one-argument
// form a RunImage's draw function needs.
void logo(QPainter &p)
{
    drawLogo(p, 64);
}

void productPicture(QPainter &p)
{
    // Covers the transparent canvas completely; the numbers repeat the size registered in
    // addProductPictures and must change with it.
    p.fillRect(QRectF(0, 0, 737, 260), Qt::white);
    p.save();
    // The 140-pixel mark spans y 60 to 200, which centres it in the height of 260.
    p.translate(84, 60);
    drawLogo(p, 140);
    p.restore();
    const QPainterPath title = textPath(QStringLiteral("Strivora"), 96);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // textPath starts its baseline at the origin, so the translation gives the left end of the
    // baseline directly.
    p.drawPath(title.translated(266, 148));
    p.setBrush(accent);
    p.drawRect(QRectF(270, 166, 380, 3));
    p.setBrush(QColor(96, 102, 112));
    p.drawPath(textPath(QStringLiteral("惯性动作捕捉工作室"), 30).translated(270, 206));
    p.drawPath(textPath(QStringLiteral("Inertial motion-capture studio"), 18).translated(270, 232));
}

// A radio link: three arcs opening to the right, centred on `centre`.
void radioWaves(QPainter &p, QPointF centre)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
        // The radii are 12, 24 and 36, and each arc runs from -40 to +40 degrees, symmetrical
        // about the horizontal. The stroke is whatever pen the caller has set.
        const qreal r = 12.0 * i;
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
}

void welcome(QPainter &p)
{
    QLinearGradient background(0, 0, 0, 300);
    background.setColorAt(0, QColor(52, 57, 65));
    background.setColorAt(1, QColor(33, 36, 41));
    p.fillRect(QRectF(0, 0, 640, 300), background);

    // The save and restore keep the figure's shift and scale from reaching the shapes that follow.
    p.save();
    p.translate(150, 30);
    p.scale(1.2, 1.2);
    Figure::posed(Figure::Pose::T).draw(p, glyph, green);
    p.restore();

    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    radioWaves(p, QPointF(290, 150));

    // The router of the status bar, larger, and its cable to the computer.
    p.save();
    // The cable below starts where this places the box's right edge: x = 350 + 27.5 * 3.2 = 438,
    // and the middle of the box lies at y = 110 + 13.5 * 3.2 = 153.2. A change of position or
    // scale here means moving the cable too.
    p.translate(350, 110);
    p.scale(3.2, 3.2);
    drawRouterIcon(p, true);
    p.restore();
    p.setPen(QPen(dim, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(438, 154);
    cable.cubicTo(475, 154, 470, 230, 510, 230);
    p.drawPath(cable);
    p.setPen(QPen(glyph, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(510, 170, 100, 66), 4, 4);
    p.drawLine(QPointF(496, 246), QPointF(624, 246));
    // Without a pen the screen is a plain fill, leaving an 8-pixel border inside the outlined lid.
    p.setPen(Qt::NoPen);
    p.setBrush(accent.darker(150));
    p.drawRect(QRectF(518, 178, 84, 50));
}

} // namespace

void drawLogo(QPainter &p, qreal side)
{
    p.save();
    // All coordinates below are on a 64-unit grid, so the pen width and corner radii grow with the
    // mark: a side of 140 scales by 2.1875.
    p.scale(side / 64, side / 64);
    QLinearGradient fill(0, 0, 64, 64);
    fill.setColorAt(0, QColor(52, 132, 204));
    fill.setColorAt(1, QColor(24, 70, 122));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath s;
    // Three joined curves, each starting where the last one ended. The dots below sit on the
    // start, the middle and the end of this stroke.
    s.moveTo(43, 19);
    s.cubicTo(37, 12, 21, 12, 21, 23);
    s.cubicTo(21, 33, 43, 30, 43, 41);
    s.cubicTo(43, 52, 26, 53, 20, 45);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 214, 255));
    for (QPointF dot : {QPointF(43, 19), QPointF(32, 32), QPointF(20, 45)})
        p.drawEllipse(dot, 3.2, 3.2);
    p.restore();
}

// The sizes given here are also built into the drawing functions as coordinates, so resizing a
// picture takes a change in both places.
void addProductPictures(std::vector<RunImage> &images)
{
    images.push_back({"Resources/Images/StrivoraLogo.png", QSize(64, 64), logo});
    images.push_back({"Resources/Images/softwareName.png", QSize(737, 260), productPicture});
    images.push_back({"Resources/Images/welcome.png", QSize(640, 300), welcome});
}

} // namespace runimages
