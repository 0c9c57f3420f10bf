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

    Slider *slider() const { return m_frameSlider; }
    ScrollBar *scrollBar() const { return m_rangeBar; }
    QLineEdit *minimumEdit() const { return m_minEdit; }
    QLineEdit *maximumEdit() const { return m_maxEdit; }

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
    QLineEdit *m_minEdit;
    ScrollBar *m_rangeBar;
    QLineEdit *m_maxEdit;
    Slider *m_frameSlider;
};
