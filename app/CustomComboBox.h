#pragma once

#include <QComboBox>

// A combo box that reports each mouse press and each closing of its popup, for choices whose
// last item asks the user for a value of their own (the time line's frame rate and speed).
class CustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CustomComboBox(QWidget *parent = nullptr);

    void hidePopup() override;

    // The value last entered for the last item, and the index the owner last handled.
    float customValue = 0.0f;
    int lastIndex = 0;

signals:
    // After the press has been handled: the popup is already open.
    void Comclicked();
    // After the popup has closed.
    void WidgetHide();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
