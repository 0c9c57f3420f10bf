#pragma once

#include <QLineEdit>

// An editor of the frame display. It holds the mouse while open, so a press anywhere else
// reaches it: such a press closes it.
class CLDLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
