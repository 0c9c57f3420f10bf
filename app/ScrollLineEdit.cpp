/*
 * Hands presses inside the edit to QLineEdit; one outside releases the mouse, disables the edit
 * and emits showMoveLabel.
 */
#include "app/ScrollLineEdit.h"

#include <QMouseEvent>

void ScrollLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(mapFromGlobal(event->globalPos()))) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    releaseMouse();
    setEnabled(false);
    emit showMoveLabel();
}
