#include "app/MoveLabel.h"

#include <QMouseEvent>

void MoveLabel::mousePressEvent(QMouseEvent *event)
{
    lastGlobal = event->globalPos();
    dragging = true;
    QLabel::mousePressEvent(event);
}

void MoveLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        emit movePosition(event->globalPos().x() - lastGlobal.x());
        lastGlobal = event->globalPos();
    }
    QLabel::mouseMoveEvent(event);
}

void MoveLabel::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QLabel::mouseReleaseEvent(event);
}

void MoveLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit LabelDoubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}
