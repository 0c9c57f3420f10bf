/*
 * Holds the shared colours and the drawing helpers the picture functions build on. Shapes go
 * straight to the painter, while text is first turned into an outline path and then filled like
 * any other shape. Most helpers restore the painter's state, but the arrow head leaves its brush
 * set, which callers have to allow for.
 */
#include "Paint.h"

#include <QFontDatabase>
#include <QPainter>
#include <QtMath>

namespace runimages::paint {

const QColor glyph(220, 220, 220);
const QColor dim(122, 127, 135);
const QColor accent(61, 143, 209);
const QColor green(76, 176, 80);
const QColor red(224, 72, 72);
const QColor amber(232, 170, 66);
const QColor panel(58, 62, 68);
const QColor ink(38, 40, 44);

void arrowHead(QPainter &p, QPointF tip, QPointF direction, qreal length, qreal halfWidth)
{
    // The direction turned by a quarter: pointing up, (0, -1), gives (1, 0), so the base corners
    // lie to either side of the shaft.
    const QPointF side(-direction.y(), direction.x());
    // This brush stays set after the call, so closed shapes drawn next are filled unless the
    // caller resets it.
    p.setBrush(p.pen().color());
    const QPointF corners[] = {tip, tip - length * direction + halfWidth * side,
                               tip - length * direction - halfWidth * side};
    p.drawPolygon(corners, 3);
}

void arcArrow(QPainter &p, QPointF centre, qreal radius, qreal startDegrees, qreal spanDegrees, qreal headLength,
              qreal headHalfWidth)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt takes arc angles in sixteenths of a degree.
    p.drawArc(circle, qRound(startDegrees * 16), qRound(spanDegrees * 16));
    const qreal end = qDegreesToRadians(startDegrees + spanDegrees);
    const qreal turn = spanDegrees < 0 ? -1 : 1;
    // The sine is negated because y grows downwards on the canvas while angles count
    // counter-clockwise.
    const QPointF onCircle = centre + radius * QPointF(std::cos(end), -std::sin(end));
    // The tangent at the arc's end, flipped for clockwise spans. From 0 turning 90 degrees the arc
    // ends at the top and this gives (-1, 0), to the left.
    const QPointF direction = turn * QPointF(-std::sin(end), -std::cos(end));
    // Moving the tip on by half its length centres the head on the arc's end.
    arrowHead(p, onCircle + direction * (headLength / 2), direction, headLength, headHalfWidth);
    p.restore();
}

void fillPolygon(QPainter &p, std::initializer_list<QPointF> corners, const QColor &colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(corners.begin(), int(corners.size()));
    p.restore();
}

namespace {

QString cjkFamily()
{
    // The static local registers the font once, on the first call. If loading yields no family,
    // the name stays empty and Qt picks a font itself.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(STRIVORA_CJK_FONT));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

QPainterPath textPath(const QString &text, qreal pixelSize)
{
    QFont font(cjkFamily());
    font.setPixelSize(qRound(pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    return path;
}

void drawCentredText(QPainter &p, const QString &text, qreal pixelSize, qreal centreX, qreal baseline,
                     const QColor &colour)
{
    const QPainterPath path = textPath(text, pixelSize);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Centring uses the bounds of the outline, not the advance width: an outline from x 2 to 42
    // centred on 100 moves by 100 - 22 = 78.
    p.translate(centreX - path.boundingRect().center().x(), baseline);
    p.drawPath(path);
    p.restore();
}

} // namespace runimages::paint
