/*
 * Paints the picture, the landmark marks and the messages of the face views. Callers pass their
 * own painter; drawNotice puts its state back, while drawMark leaves its font and pen set.
 */
#include "FaceDrawing.h"

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace FaceDrawing {

QRect drawFitted(QPainter &painter, const QPixmap &picture, const QSize &area)
{
    if (picture.isNull() || area.isEmpty())
        return {};
    const QPixmap scaled = picture.scaled(area, Qt::KeepAspectRatio, Qt::FastTransformation);
    // Also keeps the division by the scaled height below from meeting zero.
    if (scaled.isNull())
        return {};
    // A picture relatively wider than the area fills the width and is centred vertically: 200x100
    // in 300x300 becomes 300x150 at (0, 75). Otherwise it is centred horizontally.
    const double pictureAspect = double(scaled.width()) / scaled.height();
    const double areaAspect = double(area.width()) / area.height();
    const QPoint at = pictureAspect > areaAspect ? QPoint(0, (area.height() - scaled.height()) / 2)
                                                 : QPoint((area.width() - scaled.width()) / 2, 0);
    painter.drawPixmap(at, scaled);
    return QRect(at, scaled.size());
}

void drawMark(QPainter &painter, const QPoint &baseline, const QColor &colour)
{
    QFont font = painter.font();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawText(baseline, QStringLiteral("*"));
}

void drawNotice(QPainter &painter, const QString &text, const QRect &area, bool overPicture)
{
    constexpr int kMargin = 8;
    painter.save();
    QRect box = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    if (overPicture) {
        const QRect needed = painter.boundingRect(box, flags, text);
        // The band is only as tall as the wrapped text, so the rest of the picture stays visible.
        box.setTop(box.bottom() - needed.height());
        painter.fillRect(box.adjusted(-kMargin, -kMargin / 2, kMargin, kMargin), QColor(0, 0, 0, 170));
    }
    painter.setPen(QColor(230, 230, 230));
    painter.drawText(box, flags, text);
    painter.restore();
}

} // namespace FaceDrawing
