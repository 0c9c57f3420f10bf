/*
 * Replaces QPushButton's mouse handling with signals alone, skipping the base handlers.
 */
#include "scene/QPRButton.h"

void QPRButton::mousePressEvent(QMouseEvent *e)
{
    emit pressed();
    emit pressedBtn(e);
}

void QPRButton::mouseReleaseEvent(QMouseEvent *)
{
    emit releasedBtn();
    emit released();
}
