#pragma once

#include <qcustomplot.h>

class QMimeData;

// The plot widget of the plot areas: QCustomPlot on a grey background that takes drops of
// the drag record "kinematics/selItem" and reports focus changes. Its least height keeps the
// curves, tick labels and legend readable; the plot dock scrolls when its plots need more.
class PlotWidget : public QCustomPlot
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 280;
    static constexpr int MinimumHeight = 110;

    explicit PlotWidget(QWidget *parent = nullptr);

    // The least height at which the angle axis is as long as its name at the plot's font, so
    // that the name is not shrunk to fit, with the title and the time labels at their sizes.
    int readableHeight();

signals:
    // A drop of the drag record; the data lives until the receivers return.
    void acceptDropInput(const QMimeData *mimeDataFromOut);
    void focusIn(QFocusEvent *event);
    void focusOut(QFocusEvent *event);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Fewer angle ticks on a short plot, so that their labels never overlap, and the axis's name
    // as long as the axis at most.
    void resizeEvent(QResizeEvent *event) override;
};
