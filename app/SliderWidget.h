#pragma once

#include <QWidget>

class QLineEdit;
class ScrollBar;
class Slider;

// The lower row of the time line: the play-range bar between its minimum and maximum edits,
// above the frame slider whose positions cover the play range. A drag on the slider announces
// its frame by setLCDnum; every change of the play range is announced by setPlayRange.
class SliderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SliderWidget(QWidget *parent = nullptr);

    Slider *slider() const { return frameSlider; }
    ScrollBar *scrollBar() const { return rangeBar; }
    QLineEdit *minimumEdit() const { return minEdit; }
    QLineEdit *maximumEdit() const { return maxEdit; }

    // Drags land on whole frames.
    bool snapToFrame = false;

signals:
    void setLCDnum(float pos);
    void setPlayRange(float min, float max);

public slots:
    // Keep the minimum below the maximum and the maximum above the minimum and 0.
    void onSetMinValue();
    void onSetMaxValue();
    void onSetSliderPos(int pos);
    void onSetSliderRange(float min, float max);

private:
    QLineEdit *minEdit;
    ScrollBar *rangeBar;
    QLineEdit *maxEdit;
    Slider *frameSlider;
};
