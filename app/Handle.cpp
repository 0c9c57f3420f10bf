/*
 * Draws the thumb and turns mouse drags into positions. A press on the thumb starts a drag, each
 * move shifts thumbX by the pointer's way since the last event and announces it, and the release
 * ends it.
 */
#include "app/Handle.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

Handle::Handle(QWidget *parent) : QFrame(parent)
{
    setStyleSheet(QStringLiteral("QWidget{ background-color : rgb(52, 57, 63);}"));
}

void Handle::mousePressEvent(QMouseEvent *event)
{
    m_lastGlobal = event->globalPos();
    m_dragging = event->x() >= thumbX && event->x() <= thumbX + thumbWidth;
    QFrame::mousePressEvent(event);
}

void Handle::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        thumbX += event->globalPos().x() - m_lastGlobal.x();
        // On a strip of 200 with a thumb of 50, thumbX stays within 0 to 150.
        thumbX = std::max(0, std::min(thumbX, width() - thumbWidth));
        emit currentPosition(QPoint(thumbX, 0));
        m_lastGlobal = event->globalPos();
    }
    update();
    QFrame::mouseMoveEvent(event);
}

void Handle::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void Handle::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(45, 45, 48));
    painter.setBrush(QColor(53, 53, 53));
    // The outline adds a pixel to each side length, hence the minus ones.
    painter.drawRect(thumbX, 0, thumbWidth - 1, height() - 1);
}
