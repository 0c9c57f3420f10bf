/*
 * Links the two bound edits, the range bar and the frame slider. An edited bound is corrected and
 * given to the bar, whose sendRange sets the slider's frameMin and frameMax and goes on as
 * setPlayRange. A drag runs the other way: its position becomes a frame in that range, is stored
 * in currentFrame and leaves by setLCDnum.
 */
#include "app/SliderWidget.h"

#include "app/ScrollBar.h"
#include "app/Slider.h"
#include "app/TimeLineLimits.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

SliderWidget::SliderWidget(QWidget *parent)
    : QWidget(parent),
      m_minEdit(new QLineEdit(QStringLiteral("0"), this)),
      m_rangeBar(new ScrollBar(this)),
      m_maxEdit(new QLineEdit(QStringLiteral("60"), this)),
      m_frameSlider(new Slider(this))
{
    // The dock is 90 pixels high: the control bar and the slider leave this much for the row.
    constexpr int rowHeight = 18;
    for (QLineEdit *edit : {m_minEdit, m_maxEdit}) {
        edit->setFixedSize(50, rowHeight);
        edit->setStyleSheet(QStringLiteral("background:#303030;"));
    }
    m_rangeBar->setFixedHeight(rowHeight);
    m_frameSlider->setObjectName(QStringLiteral("horizontalSlider"));
    m_frameSlider->setRange(0, m_frameSlider->positionCount);
    m_frameSlider->setTickPosition(QSlider::TicksBelow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_minEdit);
    row->addWidget(m_rangeBar);
    row->addWidget(m_maxEdit);
    layout->addLayout(row);
    layout->addWidget(m_frameSlider);

    connect(m_minEdit, &QLineEdit::editingFinished, this, &SliderWidget::onSetMinValue);
    connect(m_maxEdit, &QLineEdit::editingFinished, this, &SliderWidget::onSetMaxValue);
    connect(m_frameSlider, &QSlider::sliderMoved, this, &SliderWidget::onSetSliderPos);
    connect(m_rangeBar, &ScrollBar::sendRange, this, &SliderWidget::onSetSliderRange);
    // Comes after the connections, so that a range announced here already reaches the slider.
    m_rangeBar->resetRange();
}

// A minimum that is negative or not below the maximum becomes the maximum less one, but at least
// 0: 80 against a maximum of 60 turns into 59. Writing the text back does not emit
// editingFinished, so the slot is not entered again.
void SliderWidget::onSetMinValue()
{
    int v = timeline::frameEditValue(m_minEdit->text());
    const int m = timeline::frameEditValue(m_maxEdit->text());
    if (v < 0 || v >= m)
        v = std::max(0, m - 1);
    m_minEdit->setText(QString::number(v));
    m_rangeBar->setMinimum(v);
}

void SliderWidget::onSetMaxValue()
{
    m_frameSlider->showHandle();
    const int v = timeline::frameEditValue(m_minEdit->text());
    int m = timeline::frameEditValue(m_maxEdit->text());
    // The maximum gives way here, not the minimum: 5 typed against a minimum of 10 becomes 11.
    if (v >= m || m <= 0)
        m = v + 1;
    m_maxEdit->setText(QString::number(m));
    m_rangeBar->setMaximum(m);
}

// In a range of 0 to 60 with 2000 positions, position 1010 is frame 30.3. Without snapping that
// fraction is kept; with snapping it rounds to 30 and the handle goes back to position 1000.
// Halves round up.
void SliderWidget::onSetSliderPos(int pos)
{
    Slider &slider = *m_frameSlider;
    const int first = int(slider.frameMin);
    const int span = int(slider.frameMax) - first;
    // The product is formed in double, as a long range times the position could exceed an int.
    const float f = float(double(span) * pos / slider.positionCount);
    if (!snapToFrame) {
        slider.currentFrame = float(first) + f;
        emit setLCDnum(slider.currentFrame);
        return;
    }
    int k = int(f);
    if (f - float(k) >= 0.5f)
        ++k;
    slider.currentFrame = float(first + k);
    emit setLCDnum(slider.currentFrame);
    // A range within one whole frame has nowhere else to put the handle than its start.
    slider.setValue(span > 0 ? int(qint64(k) * slider.positionCount / span) : 0);
}

void SliderWidget::onSetSliderRange(float min, float max)
{
    Slider &slider = *m_frameSlider;
    slider.frameMin = timeline::boundedFrame(min);
    slider.frameMax = timeline::boundedFrame(max);
    slider.update();
    // currentFrame keeps its value outside the new range, so a later range that contains it brings
    // the handle back to that frame. positionOf needs the new bounds, hence their assignment
    // first.
    if (slider.currentFrame < slider.frameMin || slider.currentFrame > slider.frameMax) {
        slider.hideHandle();
    } else {
        slider.showHandle();
        slider.setValue(slider.positionOf(slider.currentFrame));
    }
    emit setPlayRange(slider.frameMin, slider.frameMax);
}
