/*
 * Closes the editor on a press outside its rectangle; presses inside edit normally.
 */
#include "app/CLDLineEdit.h"

#include <QMouseEvent>

void CLDLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(mapFromGlobal(event->globalPos()))) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    hide();
    releaseMouse();
}
