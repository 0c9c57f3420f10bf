#pragma once

#include <QFrame>
#include <QPoint>

// The strip of the play-range bar with its thumb, which the user drags along the strip.
class Handle : public QFrame
{
    Q_OBJECT
public:
    explicit Handle(QWidget *parent = nullptr);

    int thumbX = 0;
    int thumbWidth = 0;
    // How many arrow clicks cross the strip.
    int stepCount = 60;

signals:
    // The thumb's new left pixel while it is dragged.
    void currentPosition(QPoint point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_lastGlobal;
    bool m_dragging = false;
};
