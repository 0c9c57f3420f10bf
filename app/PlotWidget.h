#pragma once

#include <qcustomplot.h>

class QMimeData;

// The plot widget of the plot areas: QCustomPlot on a grey background that takes drops of
// the drag record "kinematics/selItem" and reports focus changes.
class PlotWidget : public QCustomPlot
{
    Q_OBJECT
public:
    explicit PlotWidget(QWidget *parent = nullptr);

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
};
