#pragma once

class QColor;
class QPainter;
class QPixmap;
class QPoint;
class QRect;
class QSize;
class QString;

// Drawing shared by the live and the replay view.
namespace FaceDrawing {

// Draws `picture` scaled into `area` keeping its aspect ratio, centred along the side with room
// to spare, and returns where it landed (empty when nothing was drawn). The picture itself is
// left as it is, so every paint scales from the source.
QRect drawFitted(QPainter &painter, const QPixmap &picture, const QSize &area);

// A landmark's mark: "*" with its baseline at `baseline`, in crisp pixels of `colour`.
void drawMark(QPainter &painter, const QPoint &baseline, const QColor &colour);

// A message to the user in the view `area`: centred when there is no picture, on a dark band
// along the bottom `overPicture`.
void drawNotice(QPainter &painter, const QString &text, const QRect &area, bool overPicture);

} // namespace FaceDrawing
