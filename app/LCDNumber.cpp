/*
 * Shows a frame number on two displays and lets each be edited in place. A double click lays the
 * matching editor over its display and gives it the mouse; finishing the edit runs that editor's
 * slot, which checks the text, updates the display, closes the editor and emits the combined
 * frame. The displays hold the value themselves, so the getters read it back from them.
 */
#include "app/LCDNumber.h"

#include "app/CLDLineEdit.h"

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <cmath>

namespace {

// The share of the width, from the left, where a double click edits the whole frames.
constexpr double wholePartShare = 0.6363636;

} // namespace

LCDNumber::LCDNumber(QWidget *parent)
    : QWidget(parent),
      m_wholeDisplay(new QLCDNumber(this)),
      m_hundredthsDisplay(new QLCDNumber(this)),
      m_wholeEditor(new CLDLineEdit(this)),
      m_hundredthsEditor(new CLDLineEdit(this))
{
    setFixedWidth(130);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_wholeDisplay->setFixedWidth(70);
    m_wholeDisplay->setDigitCount(8);
    m_hundredthsDisplay->setFixedWidth(40);
    m_hundredthsDisplay->setDigitCount(2);
    layout->addWidget(m_wholeDisplay);
    layout->addWidget(m_hundredthsDisplay);
    for (CLDLineEdit *editor : {m_wholeEditor, m_hundredthsEditor})
        editor->hide();
    connect(m_wholeEditor, &QLineEdit::editingFinished, this, &LCDNumber::onSetIntValue);
    connect(m_hundredthsEditor, &QLineEdit::editingFinished, this, &LCDNumber::onSetFloatValue);
}

// Displays of 12 and 5 give 12.05.
float LCDNumber::frameValue() const
{
    return float(wholeValue()) + float(hundredthsValue()) / 100.0f;
}

int LCDNumber::wholeValue() const
{
    return m_wholeDisplay->intValue();
}

int LCDNumber::hundredthsValue() const
{
    return m_hundredthsDisplay->intValue();
}

void LCDNumber::display(int whole, int hundredths)
{
    m_wholeDisplay->display(whole);
    m_hundredthsDisplay->display(hundredths);
}

void LCDNumber::mouseDoubleClickEvent(QMouseEvent *event)
{
    // At the fixed width of 130 the border lies at about 82.7 pixels.
    if (event->x() <= wholePartShare * width())
        openEditor(m_wholeEditor, m_wholeDisplay, wholeValue());
    else
        openEditor(m_hundredthsEditor, m_hundredthsDisplay, hundredthsValue());
}

void LCDNumber::openEditor(CLDLineEdit *editor, QLCDNumber *over, int value)
{
    CLDLineEdit *other = editor == m_wholeEditor ? m_hundredthsEditor : m_wholeEditor;
    other->hide();
    editor->setGeometry(over->geometry());
    editor->setText(QString::number(value));
    editor->show();
    editor->setFocus();
    // With the mouse grabbed, presses outside reach the editor, which needs them to close itself;
    // closeEditor releases the grab.
    editor->grabMouse();
}

void LCDNumber::closeEditor(CLDLineEdit *editor)
{
    editor->hide();
    editor->releaseMouse();
}

void LCDNumber::onSetIntValue()
{
    if (m_applying)
        return;
    const QScopedValueRollback<bool> guard(m_applying, true);
    // Text that is not a number reads as 0 and is taken as frame 0; a negative number keeps the
    // displayed value.
    int whole = m_wholeEditor->text().toInt();
    if (whole < 0)
        whole = wholeValue();
    m_wholeEditor->setText(QString::number(whole));
    m_wholeDisplay->display(whole);
    closeEditor(m_wholeEditor);
    // Emitted after the display is updated, so a receiver that calls frameValue reads the new
    // frame.
    emit LCDvalueChange(float(whole) + float(hundredthsValue()) / 100.0f);
}

void LCDNumber::onSetFloatValue()
{
    if (m_applying)
        return;
    const QScopedValueRollback<bool> guard(m_applying, true);
    const QString text = m_hundredthsEditor->text();
    const int digits = text.toInt();
    int hundredths = hundredthsValue();
    if (digits >= 0) {
        // Scales by the text's length, so leading zeros count: "05" gives 5 / 1 = 5 and "25" gives
        // 25. Further digits are cut off: "129" gives 129 / 10, stored as 12. A negative number
        // skips this and keeps the old hundredths.
        hundredths = int(digits / std::pow(10.0, text.size() - 2));
        m_hundredthsEditor->setText(QString::number(hundredths));
    }
    m_hundredthsDisplay->display(hundredths);
    closeEditor(m_hundredthsEditor);
    emit LCDvalueChange(float(wholeValue()) + float(hundredths) / 100.0f);
}
