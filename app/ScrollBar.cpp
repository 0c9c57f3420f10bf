/*
 * Lets the user choose a range of frames with a thumb on a strip, two arrows, and a draggable
 * label over an editor at each end. The range exists three times: as frame values, as editor texts
 * and as the thumb's pixels in m_handle. Label drags and typed numbers set a frame value, from
 * which applyLeftValue or applyRightValue derives the text and the thumb. Arrows and thumb moves
 * go the other way, from pixels to frames, in setLineEditPosition. Both ways then place the end
 * widgets again and emit sendRange.
 */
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
    : QWidget(parent),
      m_leftArrow(new QPushButton(this)),
      m_handle(new Handle(this)),
      m_rightArrow(new QPushButton(this)),
      m_leftEditor(new ScrollLineEdit(this)),
      m_rightEditor(new ScrollLineEdit(this)),
      m_leftEndLabel(new MoveLabel(this)),
      m_rightEndLabel(new MoveLabel(this))
{
    m_leftArrow->setStyleSheet(QStringLiteral("QPushButton{ image: url(./Resources/Images/left_lArrow.png);}"));
    m_rightArrow->setStyleSheet(QStringLiteral("QPushButton{ image: url(./Resources/Images/right_lArrow.png);}"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QPushButton *arrow : {m_leftArrow, m_rightArrow}) {
        arrow->setFixedWidth(endWidth);
        // A held arrow keeps emitting clicked, so the thumb goes on stepping.
        arrow->setAutoRepeat(true);
    }
    layout->addWidget(m_leftArrow);
    layout->addWidget(m_handle);
    layout->addWidget(m_rightArrow);

    for (ScrollLineEdit *edit : {m_leftEditor, m_rightEditor}) {
        edit->setFixedWidth(endWidth);
        // An editor accepts input only between a double click on its label and the end of that
        // edit.
        edit->setEnabled(false);
        connect(edit, &QLineEdit::editingFinished, this, &ScrollBar::onChangeHandle);
        connect(edit, &ScrollLineEdit::showMoveLabel, this, &ScrollBar::onShowMoveLabel);
    }
    for (MoveLabel *label : {m_leftEndLabel, m_rightEndLabel}) {
        label->setFixedWidth(endWidth);
        label->setStyleSheet(QStringLiteral("QLabel { background: #454545;}"));
        // Editor and label share one position; the raised, opaque label hides the editor until it
        // is double-clicked.
        label->raise();
        connect(label, &MoveLabel::LabelDoubleClicked, this, &ScrollBar::onLabelClicked);
        connect(label, &MoveLabel::movePosition, this, &ScrollBar::onMoveLabel);
    }
    m_leftEditor->setText(QStringLiteral("0"));
    m_rightEditor->setText(QStringLiteral("60"));
    connect(m_leftArrow, &QPushButton::clicked, this, &ScrollBar::onReduceValue);
    connect(m_rightArrow, &QPushButton::clicked, this, &ScrollBar::onAddValue);
    connect(m_handle, &Handle::currentPosition, this, &ScrollBar::setLineEditPosition);
}

// The scale between frames and strip pixels: 600 pixels over frames 0 to 60 give 10. It is 0 when
// the bounds leave no span, so code that divides by it must test it first.
float ScrollBar::pixelsPerFrame() const
{
    const int span = m_max - m_min;
    return span > 0 ? float(double(m_handle->width()) / span) : 0.0f;
}

// Ends that the new minimum reaches are pushed along, keeping a range of one frame: with 10 to 40
// chosen, a minimum of 50 gives 50 to 51.
void ScrollBar::setMinimum(int m)
{
    m_min = m;
    if (m >= timeline::frameEditValue(m_leftEditor->text())) {
        m_leftEditor->setText(QString::number(m));
        m_leftValue = float(m);
    }
    if (m >= timeline::frameEditValue(m_rightEditor->text())) {
        m_rightEditor->setText(QString::number(m + 1));
        m_rightValue = float(m + 1);
        m_handle->stepCount = m + 1;
    }
    applyLeftValue();
    sendEditRange();
}

// Mirrors setMinimum: with 30 to 50 chosen, a maximum of 20 gives 19 to 20.
void ScrollBar::setMaximum(int m)
{
    m_max = m;
    if (m <= timeline::frameEditValue(m_rightEditor->text())) {
        m_rightEditor->setText(QString::number(m));
        m_rightValue = float(m);
        m_handle->stepCount = m;
    }
    if (m <= timeline::frameEditValue(m_leftEditor->text())) {
        m_leftEditor->setText(QString::number(m - 1));
        m_leftValue = float(m - 1);
        m_handle->stepCount = m - 1;
    }
    applyRightValue();
    sendEditRange();
}

// Here the right end stands and the left one gives way. With bounds 0 to 60, a right end of 20 and
// a left value of 25, left becomes 19; on a 600 pixel strip the thumb then starts at 190 and is 10
// wide.
void ScrollBar::applyLeftValue()
{
    if (m_leftValue <= float(m_min))
        m_leftValue = float(m_min);
    if (m_leftValue >= m_rightValue)
        m_leftValue = m_rightValue - 1.0f;
    m_leftEditor->setText(QString::number(int(m_leftValue)));
    const float px = pixelsPerFrame();
    m_handle->thumbWidth = int((m_rightValue - m_leftValue) * px);
    m_handle->thumbX = int((m_leftValue - float(m_min)) * px);
    m_handle->update();
    placeEditsAndLabels();
}

// The counterpart of applyLeftValue: the left end stands, and a right end at or below it moves to
// one frame after it.
void ScrollBar::applyRightValue()
{
    if (m_rightValue >= float(m_max))
        m_rightValue = float(m_max);
    if (m_leftValue >= m_rightValue)
        m_rightValue = m_leftValue + 1.0f;
    m_rightEditor->setText(QString::number(int(m_rightValue)));
    const float px = pixelsPerFrame();
    m_handle->thumbX = int((m_leftValue - float(m_min)) * px);
    m_handle->thumbWidth = int((m_rightValue - m_leftValue) * px + 0.5f);
    m_handle->update();
    placeEditsAndLabels();
}

void ScrollBar::placeEditsAndLabels()
{
    const int thumbX = m_handle->thumbX;
    const int thumbEnd = thumbX + m_handle->thumbWidth;
    // In the bar's coordinates: the strip starts one arrow's width in.
    const bool narrow = m_handle->thumbWidth < narrowThumb;
    // A wide thumb holds both ends inside it: thumbX 100 and width 200 cover 130 to 330 of the
    // bar, with the ends at 131 and 299. Below 60 pixels two ends of 30 would overlap, so they go
    // just outside.
    const int leftX = narrow ? thumbX - 1 : thumbX + endWidth + 1;
    const int rightX = narrow ? thumbEnd + endWidth + 1 : thumbEnd - 1;
    m_leftEditor->move(leftX, 2);
    m_leftEndLabel->move(leftX, 2);
    m_rightEditor->move(rightX, 2);
    m_rightEndLabel->move(rightX, 2);
    // onMoveLabel adds its drag distance to these edges, so they must follow every change of the
    // thumb.
    m_leftEndPixel = thumbX;
    m_rightEndPixel = thumbEnd;
}

void ScrollBar::resetRange()
{
    m_min = 0;
    m_max = 60;
    m_leftValue = 0.0f;
    m_rightValue = 60.0f;
    m_leftEditor->setText(QStringLiteral("0"));
    m_rightEditor->setText(QStringLiteral("60"));
    m_handle->stepCount = 60;
    emit sendRange(0.0f, 60.0f);
}

void ScrollBar::moveThumbBy(int pixels)
{
    const int room = m_handle->width() - m_handle->thumbWidth;
    // Taking the minimum first makes 0 win if the thumb is wider than the strip. With a strip of
    // 600 and a thumb of 200, a move by 20 from 390 stops at 400.
    m_handle->thumbX = std::max(0, std::min(m_handle->thumbX + pixels, room));
    setLineEditPosition(QPoint(m_handle->thumbX, 0));
}

void ScrollBar::onAddValue()
{
    // Odd bounds can leave no steps: one step then crosses the strip.
    const int step = (m_handle->width() - m_handle->thumbWidth) / std::max(1, m_handle->stepCount);
    moveThumbBy(step);
}

void ScrollBar::onReduceValue()
{
    const int step = (m_handle->width() - m_handle->thumbWidth) / std::max(1, m_handle->stepCount);
    moveThumbBy(-step);
}

// Turns the thumb's place back into frames: at 10 pixels per frame from frame 0, x 100 and width
// 200 give 10 to 30. The editors show rounded frames, while the signal carries the fractions.
void ScrollBar::setLineEditPosition(const QPoint &point)
{
    const float px = pixelsPerFrame();
    if (px <= 0.0f)
        return;
    m_leftValue = float(point.x()) / px + float(m_min);
    float right = float(point.x() + m_handle->thumbWidth) / px;
    if (right > float(m_max))
        right = float(m_max);
    m_rightValue = float(m_min) + right;
    m_leftEditor->setText(QString::number(rounded(m_leftValue)));
    m_rightEditor->setText(QString::number(rounded(m_rightValue)));
    sendOrderedRange(m_leftValue, m_rightValue);
    placeEditsAndLabels();
}

void ScrollBar::onMoveLabel(int dx)
{
    const float px = pixelsPerFrame();
    if (px <= 0.0f)
        return;
    const int stripWidth = m_handle->width();
    if (sender() == m_leftEndLabel) {
        // The clamp keeps a drag on the strip. At 10 pixels per frame from frame 0, an edge at 100
        // dragged by 25 gives 12.5; m_leftValue keeps the half, and the editor shows 12.
        m_leftEndPixel = std::clamp(m_leftEndPixel + dx, 0, stripWidth);
        m_leftValue = float(m_leftEndPixel) / px + float(m_min);
        applyLeftValue();
    } else {
        m_rightEndPixel = std::clamp(m_rightEndPixel + dx, 0, stripWidth);
        m_rightValue = float(m_rightEndPixel) / px + float(m_min);
        applyRightValue();
    }
    sendEditRange();
}

void ScrollBar::onLabelClicked()
{
    const bool left = sender() == m_leftEndLabel;
    ScrollLineEdit *edit = left ? m_leftEditor : m_rightEditor;
    (left ? m_leftEndLabel : m_rightEndLabel)->hide();
    edit->show();
    // Sends all mouse input to the editor until onChangeHandle releases it.
    edit->grabMouse();
    // Must come before setFocus, since a disabled widget cannot take the focus.
    edit->setEnabled(true);
    edit->setFocus();
}

void ScrollBar::onChangeHandle()
{
    // Disabling the editor further down takes its focus away, which can emit editingFinished
    // again; that nested call ends here.
    if (m_applying)
        return;
    const QScopedValueRollback<bool> guard(m_applying, true);
    auto *edit = qobject_cast<ScrollLineEdit *>(sender());
    if (edit == nullptr || edit->text().toInt() < 0)
        return;
    const bool left = edit == m_leftEditor;
    if (left) {
        m_leftValue = timeline::boundedFrame(edit->text().toFloat());
        applyLeftValue();
    } else {
        m_rightValue = timeline::boundedFrame(edit->text().toFloat());
        applyRightValue();
    }
    (left ? m_leftEndLabel : m_rightEndLabel)->show();
    edit->setEnabled(false);
    edit->releaseMouse();
    sendEditRange();
}

void ScrollBar::onShowMoveLabel()
{
    (sender() == m_leftEditor ? m_leftEndLabel : m_rightEndLabel)->show();
}

void ScrollBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The ends sit 2 pixels from the top, so 4 less than the strip's height leaves the same gap
    // below.
    const int height = std::max(0, m_handle->height() - 4);
    for (QWidget *end : std::initializer_list<QWidget *>{m_leftEditor, m_rightEditor, m_leftEndLabel, m_rightEndLabel})
        end->setFixedHeight(height);
    placeEditsAndLabels();
}

void ScrollBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const float px = pixelsPerFrame();
    // The whole frames in the editors are the reference, so the range survives a resize and no
    // signal is needed: 10 to 30 of 0 to 60 on 900 pixels puts the thumb at 150, 300 wide.
    const int left = timeline::frameEditValue(m_leftEditor->text());
    const int right = timeline::frameEditValue(m_rightEditor->text());
    m_handle->thumbX = int(float(left - m_min) * px);
    m_handle->thumbWidth = int(float(right - left) * px);
    m_handle->update();
    placeEditsAndLabels();
}

// Reads the editors' texts, so the range sent is the one displayed, without the fractions that a
// label drag leaves in the values.
void ScrollBar::sendEditRange()
{
    sendOrderedRange(timeline::boundedFrame(m_leftEditor->text().toFloat()),
                     timeline::boundedFrame(m_rightEditor->text().toFloat()));
}

void ScrollBar::sendOrderedRange(float from, float to)
{
    // Rounded and truncated ends can cross within a frame: the range is then empty, not negative.
    emit sendRange(from, std::max(from, to));
}
