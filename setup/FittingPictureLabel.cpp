/*
 * Draws a label's picture scaled down to the room it gets. The size hints ask for a thumbnail,
 * setPicture caps the height, and painting fits the picture into whatever the layout gives;
 * without a picture, hints and painting fall back to QLabel's.
 */
#include "setup/FittingPictureLabel.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr int thumbnailHeight = 40;

} // namespace

FittingPictureLabel::FittingPictureLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void FittingPictureLabel::setPicture(const QPixmap &picture)
{
    setPixmap(picture);
    // A null picture lifts the cap left by an earlier one.
    setMaximumHeight(picture.isNull() ? QWIDGETSIZE_MAX : withMargins(picture.size()).height());
}

QSize FittingPictureLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize FittingPictureLabel::minimumSizeHint() const
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return QLabel::minimumSizeHint();
    // The picture's own width as a bound stops small pictures from growing: 400x200 asks for
    // 80x40, while 30x20 stays 30x20.
    return withMargins(picture.size().scaled(QSize(picture.width(), thumbnailHeight), Qt::KeepAspectRatio));
}

QRect FittingPictureLabel::pictureRect() const
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return QRect();
    const QRect room = contentsRect();
    QSize size = picture.size();
    // Only shrinks: 400x200 in a room of 200x300 becomes 200x100.
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room.size(), Qt::KeepAspectRatio);
    return QStyle::alignedRect(layoutDirection(), alignment(), size, room);
}

void FittingPictureLabel::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), picture);
}

QSize FittingPictureLabel::withMargins(const QSize &size) const
{
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}
