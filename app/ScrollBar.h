#pragma once

#include <QWidget>

class Handle;
class MoveLabel;
class QPushButton;
class ScrollLineEdit;

// The play-range bar: a thumb spanning [left value, right value] on a strip between the
// integer bounds [min, max], moved by dragging, by the arrows, by its end labels or by typing
// an end. Every change announces the range by sendRange, never an inverted one.
class ScrollBar : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollBar(QWidget *parent = nullptr);

    // New bounds; ends beyond them are pulled in and the range is announced.
    void setMinimum(int m);
    void setMaximum(int m);
    // Keep the left (right) value inside the bounds and a frame from the other end, then lay
    // the thumb over the range.
    void applyLeftValue();
    void applyRightValue();
    // The end labels and edits beside a narrow thumb, inside a wide one.
    void placeEditsAndLabels();
    // Bounds 0 and 60, the whole of them as the range.
    void resetRange();

    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    Handle *strip() const { return m_handle; }
    ScrollLineEdit *leftEdit() const { return m_leftEditor; }
    ScrollLineEdit *rightEdit() const { return m_rightEditor; }
    MoveLabel *leftLabel() const { return m_leftEndLabel; }
    MoveLabel *rightLabel() const { return m_rightEndLabel; }

    // The play range, frames.
    float m_leftValue = 0.0f;
    float m_rightValue = 60.0f;

signals:
    void sendRange(float min, float max);

public slots:
    void onAddValue();
    void onReduceValue();
    // The thumb moved to `point` (strip pixels): the range follows, fractional frames kept.
    void setLineEditPosition(const QPoint &point);
    void onChangeHandle();
    void onLabelClicked();
    void onMoveLabel(int dx);
    void onShowMoveLabel();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Strip pixels per frame; 0 while the strip or the bounds have no extent.
    float pixelsPerFrame() const;
    void moveThumbBy(int pixels);
    void sendEditRange();
    void sendOrderedRange(float from, float to);

    QPushButton *m_leftArrow;
    Handle *m_handle;
    QPushButton *m_rightArrow;
    ScrollLineEdit *m_leftEditor;
    ScrollLineEdit *m_rightEditor;
    MoveLabel *m_leftEndLabel;
    MoveLabel *m_rightEndLabel;
    int m_min = 0;
    int m_max = 60;
    int m_leftEndPixel = 0;
    int m_rightEndPixel = 0;
    // Closing an edit takes its focus, which finishes the editing once more: ignored.
    bool m_applying = false;
};
