#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Colours and strokes shared by every picture, so icons, pictures and theme agree.
namespace runimages::paint {

extern const QColor glyph;  // light strokes on the dark theme
extern const QColor dim;    // switched-off or absent state
extern const QColor accent; // selection blue of the theme
extern const QColor green;  // linked, running
extern const QColor red;    // recording, disturbed, destructive
extern const QColor amber;  // folders, warnings
extern const QColor panel;  // dark fill inside outlined shapes
extern const QColor ink;    // dark strokes on light shapes

// A filled arrow head at `tip` pointing along the unit vector `direction`, in the pen's colour.
void arrowHead(QPainter &p, QPointF tip, QPointF direction, qreal length = 5, qreal halfWidth = 4);

// An arc of the circle at `centre` from `startDegrees` turning `spanDegrees` (counter-clockwise
// when positive, as Qt counts angles) with an arrow head at its end.
void arcArrow(QPainter &p, QPointF centre, qreal radius, qreal startDegrees, qreal spanDegrees, qreal headLength,
              qreal headHalfWidth);

// A filled polygon without outline.
void fillPolygon(QPainter &p, std::initializer_list<QPointF> corners, const QColor &colour);

// The outline of `text` in the program's CJK font at `pixelSize`, its baseline starting at
// the origin. Unhinted outlines keep the pictures identical from one machine to the next.
QPainterPath textPath(const QString &text, qreal pixelSize);

// Fills `text` centred horizontally on `centreX` with its baseline at `baseline`.
void drawCentredText(QPainter &p, const QString &text, qreal pixelSize, qreal centreX, qreal baseline,
                     const QColor &colour);

} // namespace runimages::paint
