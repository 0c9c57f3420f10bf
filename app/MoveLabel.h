#pragma once

#include <QLabel>
#include <QPoint>

// An end label of the play-range bar: dragging it moves that end of the range, a double click
// opens the end's edit.
class MoveLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void LabelDoubleClicked();
    // Pixels the label was dragged since the last move.
    void movePosition(int position);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPoint m_lastGlobal;
    bool m_dragging = false;
};
