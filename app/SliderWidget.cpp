#include "app/SliderWidget.h"

#include "app/ScrollBar.h"
#include "app/Slider.h"
#include "app/TimeLineLimits.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

SliderWidget::SliderWidget(QWidget *parent)
    : QWidget(parent), minEdit(new QLineEdit(QStringLiteral("0"), this)), rangeBar(new ScrollBar(this)),
      maxEdit(new QLineEdit(QStringLiteral("60"), this)), frameSlider(new Slider(this))
{
    // The dock is 90 pixels high: the control bar and the slider leave this much for the row.
    constexpr int rowHeight = 18;
    for (QLineEdit *edit : {minEdit, maxEdit}) {
        edit->setFixedSize(50, rowHeight);
        edit->setStyleSheet(QStringLiteral("background:#303030;"));
    }
    rangeBar->setFixedHeight(rowHeight);
    frameSlider->setObjectName(QStringLiteral("horizontalSlider"));
    frameSlider->setRange(0, frameSlider->positionCount);
    frameSlider->setTickPosition(QSlider::TicksBelow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(minEdit);
    row->addWidget(rangeBar);
    row->addWidget(maxEdit);
    layout->addLayout(row);
    layout->addWidget(frameSlider);

    connect(minEdit, &QLineEdit::editingFinished, this, &SliderWidget::onSetMinValue);
    connect(maxEdit, &QLineEdit::editingFinished, this, &SliderWidget::onSetMaxValue);
    connect(frameSlider, &QSlider::sliderMoved, this, &SliderWidget::onSetSliderPos);
    connect(rangeBar, &ScrollBar::sendRange, this, &SliderWidget::onSetSliderRange);
    rangeBar->resetRange();
}

void SliderWidget::onSetMinValue()
{
    int v = timeline::frameEditValue(minEdit->text());
    const int m = timeline::frameEditValue(maxEdit->text());
    if (v < 0 || v >= m)
        v = std::max(0, m - 1);
    minEdit->setText(QString::number(v));
    rangeBar->setMinimum(v);
}

void SliderWidget::onSetMaxValue()
{
    frameSlider->showHandle();
    const int v = timeline::frameEditValue(minEdit->text());
    int m = timeline::frameEditValue(maxEdit->text());
    if (v >= m || m <= 0)
        m = v + 1;
    maxEdit->setText(QString::number(m));
    rangeBar->setMaximum(m);
}

void SliderWidget::onSetSliderPos(int pos)
{
    Slider &slider = *frameSlider;
    const int first = int(slider.frameMin);
    const int span = int(slider.frameMax) - first;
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
    Slider &slider = *frameSlider;
    slider.frameMin = timeline::boundedFrame(min);
    slider.frameMax = timeline::boundedFrame(max);
    slider.update();
    if (slider.currentFrame < slider.frameMin || slider.currentFrame > slider.frameMax) {
        slider.hideHandle();
    } else {
        slider.showHandle();
        slider.setValue(slider.positionOf(slider.currentFrame));
    }
    emit setPlayRange(slider.frameMin, slider.frameMax);
}
