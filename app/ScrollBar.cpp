#include "app/ScrollBar.h"

#include "app/Handle.h"
#include "app/MoveLabel.h"
#include "app/ScrollLineEdit.h"
#include "app/TimeLineLimits.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

constexpr int endWidth = 30; // arrows, end labels and end edits
constexpr int narrowThumb = 60;

int rounded(float value)
{
    return int(value + 0.5f);
}

} // namespace

ScrollBar::ScrollBar(QWidget *parent)
    : QWidget(parent), leftArrow(new QPushButton(this)), handle(new Handle(this)), rightArrow(new QPushButton(this)),
      leftEditor(new ScrollLineEdit(this)), rightEditor(new ScrollLineEdit(this)), leftEndLabel(new MoveLabel(this)),
      rightEndLabel(new MoveLabel(this))
{
    leftArrow->setStyleSheet(QStringLiteral("QPushButton{ image: url(./Resources/Images/left_lArrow.png);}"));
    rightArrow->setStyleSheet(QStringLiteral("QPushButton{ image: url(./Resources/Images/right_lArrow.png);}"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QPushButton *arrow : {leftArrow, rightArrow}) {
        arrow->setFixedWidth(endWidth);
        arrow->setAutoRepeat(true);
    }
    layout->addWidget(leftArrow);
    layout->addWidget(handle);
    layout->addWidget(rightArrow);

    for (ScrollLineEdit *edit : {leftEditor, rightEditor}) {
        edit->setFixedWidth(endWidth);
        edit->setEnabled(false);
        connect(edit, &QLineEdit::editingFinished, this, &ScrollBar::onChangeHandle);
        connect(edit, &ScrollLineEdit::showMoveLabel, this, &ScrollBar::onShowMoveLabel);
    }
    for (MoveLabel *label : {leftEndLabel, rightEndLabel}) {
        label->setFixedWidth(endWidth);
        label->setStyleSheet(QStringLiteral("QLabel { background: #454545;}"));
        label->raise();
        connect(label, &MoveLabel::LabelDoubleClicked, this, &ScrollBar::onLabelClicked);
        connect(label, &MoveLabel::movePosition, this, &ScrollBar::onMoveLabel);
    }
    leftEditor->setText(QStringLiteral("0"));
    rightEditor->setText(QStringLiteral("60"));
    connect(leftArrow, &QPushButton::clicked, this, &ScrollBar::onReduceValue);
    connect(rightArrow, &QPushButton::clicked, this, &ScrollBar::onAddValue);
    connect(handle, &Handle::currentPosition, this, &ScrollBar::setLineEditPosition);
}

float ScrollBar::pixelsPerFrame() const
{
    const int span = max - min;
    return span > 0 ? float(double(handle->width()) / span) : 0.0f;
}

void ScrollBar::setMinimum(int m)
{
    min = m;
    if (m >= timeline::frameEditValue(leftEditor->text())) {
        leftEditor->setText(QString::number(m));
        leftValue = float(m);
    }
    if (m >= timeline::frameEditValue(rightEditor->text())) {
        rightEditor->setText(QString::number(m + 1));
        rightValue = float(m + 1);
        handle->stepCount = m + 1;
    }
    applyLeftValue();
    sendEditRange();
}

void ScrollBar::setMaximum(int m)
{
    max = m;
    if (m <= timeline::frameEditValue(rightEditor->text())) {
        rightEditor->setText(QString::number(m));
        rightValue = float(m);
        handle->stepCount = m;
    }
    if (m <= timeline::frameEditValue(leftEditor->text())) {
        leftEditor->setText(QString::number(m - 1));
        leftValue = float(m - 1);
        handle->stepCount = m - 1;
    }
    applyRightValue();
    sendEditRange();
}

void ScrollBar::applyLeftValue()
{
    if (leftValue <= float(min))
        leftValue = float(min);
    if (leftValue >= rightValue)
        leftValue = rightValue - 1.0f;
    leftEditor->setText(QString::number(int(leftValue)));
    const float px = pixelsPerFrame();
    handle->thumbWidth = int((rightValue - leftValue) * px);
    handle->thumbTop = 0;
    handle->thumbX = int((leftValue - float(min)) * px);
    handle->update();
    placeEditsAndLabels();
}

void ScrollBar::applyRightValue()
{
    if (rightValue >= float(max))
        rightValue = float(max);
    if (leftValue >= rightValue)
        rightValue = leftValue + 1.0f;
    rightEditor->setText(QString::number(int(rightValue)));
    const float px = pixelsPerFrame();
    handle->thumbX = int((leftValue - float(min)) * px);
    handle->thumbWidth = int((rightValue - leftValue) * px + 0.5f);
    handle->update();
    placeEditsAndLabels();
}

void ScrollBar::placeEditsAndLabels()
{
    const int thumbX = handle->thumbX;
    const int thumbEnd = thumbX + handle->thumbWidth;
    // In the bar's coordinates: the strip starts one arrow's width in.
    const bool narrow = handle->thumbWidth < narrowThumb;
    const int leftX = narrow ? thumbX - 1 : thumbX + endWidth + 1;
    const int rightX = narrow ? thumbEnd + endWidth + 1 : thumbEnd - 1;
    leftEditor->move(leftX, 2);
    leftEndLabel->move(leftX, 2);
    rightEditor->move(rightX, 2);
    rightEndLabel->move(rightX, 2);
    leftEndPixel = thumbX;
    rightEndPixel = thumbEnd;
}

void ScrollBar::resetRange()
{
    min = 0;
    max = 60;
    leftValue = 0.0f;
    rightValue = 60.0f;
    leftEditor->setText(QStringLiteral("0"));
    rightEditor->setText(QStringLiteral("60"));
    handle->stepCount = 60;
    emit sendRange(0.0f, 60.0f);
}

void ScrollBar::moveThumbBy(int pixels)
{
    const int room = handle->width() - handle->thumbWidth;
    handle->thumbX = std::max(0, std::min(handle->thumbX + pixels, room));
    setLineEditPosition(QPoint(handle->thumbX, 0));
}

void ScrollBar::onAddValue()
{
    // Odd bounds can leave no steps: one step then crosses the strip.
    const int step = (handle->width() - handle->thumbWidth) / std::max(1, handle->stepCount);
    moveThumbBy(step);
}

void ScrollBar::onReduceValue()
{
    const int step = (handle->width() - handle->thumbWidth) / std::max(1, handle->stepCount);
    moveThumbBy(-step);
}

void ScrollBar::setLineEditPosition(const QPoint &point)
{
    const float px = pixelsPerFrame();
    if (px <= 0.0f)
        return;
    leftValue = float(point.x()) / px + float(min);
    float right = float(point.x() + handle->thumbWidth) / px;
    if (right > float(max))
        right = float(max);
    rightValue = float(min) + right;
    leftEditor->setText(QString::number(rounded(leftValue)));
    rightEditor->setText(QString::number(rounded(rightValue)));
    sendOrderedRange(leftValue, rightValue);
    placeEditsAndLabels();
}

void ScrollBar::onMoveLabel(int dx)
{
    const float px = pixelsPerFrame();
    if (px <= 0.0f)
        return;
    const int stripWidth = handle->width();
    if (sender() == leftEndLabel) {
        leftEndPixel = std::clamp(leftEndPixel + dx, 0, stripWidth);
        leftValue = float(leftEndPixel) / px + float(min);
        applyLeftValue();
    } else {
        rightEndPixel = std::clamp(rightEndPixel + dx, 0, stripWidth);
        rightValue = float(rightEndPixel) / px + float(min);
        applyRightValue();
    }
    sendEditRange();
}

void ScrollBar::onLabelClicked()
{
    const bool left = sender() == leftEndLabel;
    ScrollLineEdit *edit = left ? leftEditor : rightEditor;
    (left ? leftEndLabel : rightEndLabel)->hide();
    edit->show();
    edit->grabMouse();
    edit->setEnabled(true);
    edit->setFocus();
}

void ScrollBar::onChangeHandle()
{
    if (applying)
        return;
    const QScopedValueRollback<bool> guard(applying, true);
    auto *edit = qobject_cast<ScrollLineEdit *>(sender());
    if (edit == nullptr || edit->text().toInt() < 0)
        return;
    const bool left = edit == leftEditor;
    if (left) {
        leftValue = timeline::boundedFrame(edit->text().toFloat());
        applyLeftValue();
    } else {
        rightValue = timeline::boundedFrame(edit->text().toFloat());
        applyRightValue();
    }
    (left ? leftEndLabel : rightEndLabel)->show();
    edit->setEnabled(false);
    edit->releaseMouse();
    sendEditRange();
}

void ScrollBar::onShowMoveLabel()
{
    (sender() == leftEditor ? leftEndLabel : rightEndLabel)->show();
}

void ScrollBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const int height = std::max(0, handle->height() - 4);
    for (QWidget *end : std::initializer_list<QWidget *>{leftEditor, rightEditor, leftEndLabel, rightEndLabel})
        end->setFixedHeight(height);
    placeEditsAndLabels();
}

void ScrollBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const float px = pixelsPerFrame();
    const int left = timeline::frameEditValue(leftEditor->text());
    const int right = timeline::frameEditValue(rightEditor->text());
    handle->thumbX = int(float(left - min) * px);
    handle->thumbWidth = int(float(right - left) * px);
    handle->update();
    placeEditsAndLabels();
}

void ScrollBar::sendEditRange()
{
    sendOrderedRange(timeline::boundedFrame(leftEditor->text().toFloat()),
                     timeline::boundedFrame(rightEditor->text().toFloat()));
}

void ScrollBar::sendOrderedRange(float from, float to)
{
    // Rounded and truncated ends can cross within a frame: the range is then empty, not negative.
    emit sendRange(from, std::max(from, to));
}
