#pragma once

#include <QLineEdit>

// An end edit of the play-range bar. It holds the mouse while open; a press outside it closes
// it and asks for its end label back.
class ScrollLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void showMoveLabel();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
