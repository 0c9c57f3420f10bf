/*
 * Lets QComboBox finish its own handling before each signal, so receivers see the result.
 */
#include "app/CustomComboBox.h"

CustomComboBox::CustomComboBox(QWidget *parent) : QComboBox(parent) {}

void CustomComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit WidgetHide();
}

void CustomComboBox::mousePressEvent(QMouseEvent *event)
{
    QComboBox::mousePressEvent(event);
    emit Comclicked();
}
