#pragma once

#include <QMouseEvent>
#include <QPushButton>

// A tool button that is held rather than clicked: it reports press and release with the
// press position and never goes down itself, so the mouse moves that follow a press travel
// up to the parent widgets, which steer the camera with them.
class QPRButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

signals:
    void pressedBtn(QMouseEvent *e);
    void releasedBtn();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};
