#include "FaceDrawing.h"

#include <QPainter>
#include <QPixmap>

namespace FaceDrawing {

void drawFitted(QPainter &painter, const QPixmap &picture, const QSize &area)
{
    if (picture.isNull() || area.isEmpty())
        return;
    const QPixmap scaled = picture.scaled(area, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (scaled.isNull())
        return;
    const double pictureAspect = double(scaled.width()) / scaled.height();
    const double areaAspect = double(area.width()) / area.height();
    if (pictureAspect > areaAspect)
        painter.drawPixmap(0, (area.height() - scaled.height()) / 2, scaled);
    else
        painter.drawPixmap((area.width() - scaled.width()) / 2, 0, scaled);
}

void drawMark(QPainter &painter, const QPoint &baseline, const QColor &colour)
{
    QFont font = painter.font();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawText(baseline, QStringLiteral("*"));
}

} // namespace FaceDrawing
