/*
 * Reports drags as steps between mouse events, in global coordinates, so a receiver may move the
 * label meanwhile.
 */
#include "app/MoveLabel.h"

#include <QMouseEvent>

void MoveLabel::mousePressEvent(QMouseEvent *event)
{
    m_lastGlobal = event->globalPos();
    m_dragging = true;
    QLabel::mousePressEvent(event);
}

void MoveLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        emit movePosition(event->globalPos().x() - m_lastGlobal.x());
        m_lastGlobal = event->globalPos();
    }
    QLabel::mouseMoveEvent(event);
}

void MoveLabel::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QLabel::mouseReleaseEvent(event);
}

void MoveLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit LabelDoubleClicked();
    // QWidget's default handler calls mousePressEvent, so the second press can start a drag too.
    QLabel::mouseDoubleClickEvent(event);
}
