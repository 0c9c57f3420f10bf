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
    : QWidget(parent), wholeDisplay(new QLCDNumber(this)), hundredthsDisplay(new QLCDNumber(this)),
      wholeEditor(new CLDLineEdit(this)), hundredthsEditor(new CLDLineEdit(this))
{
    setFixedWidth(130);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    wholeDisplay->setFixedWidth(70);
    wholeDisplay->setDigitCount(8);
    hundredthsDisplay->setFixedWidth(40);
    hundredthsDisplay->setDigitCount(2);
    layout->addWidget(wholeDisplay);
    layout->addWidget(hundredthsDisplay);
    for (CLDLineEdit *editor : {wholeEditor, hundredthsEditor})
        editor->hide();
    connect(wholeEditor, &QLineEdit::editingFinished, this, &LCDNumber::onSetIntValue);
    connect(hundredthsEditor, &QLineEdit::editingFinished, this, &LCDNumber::onSetFloatValue);
}

float LCDNumber::frameValue() const
{
    return float(wholeValue()) + float(hundredthsValue()) / 100.0f;
}

int LCDNumber::wholeValue() const
{
    return wholeDisplay->intValue();
}

int LCDNumber::hundredthsValue() const
{
    return hundredthsDisplay->intValue();
}

void LCDNumber::display(int whole, int hundredths)
{
    wholeDisplay->display(whole);
    hundredthsDisplay->display(hundredths);
}

void LCDNumber::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->x() <= wholePartShare * width())
        openEditor(wholeEditor, wholeDisplay, wholeValue());
    else
        openEditor(hundredthsEditor, hundredthsDisplay, hundredthsValue());
}

void LCDNumber::openEditor(CLDLineEdit *editor, QLCDNumber *over, int value)
{
    CLDLineEdit *other = editor == wholeEditor ? hundredthsEditor : wholeEditor;
    other->hide();
    editor->setGeometry(over->geometry());
    editor->setText(QString::number(value));
    editor->show();
    editor->setFocus();
    editor->grabMouse();
}

void LCDNumber::closeEditor(CLDLineEdit *editor)
{
    editor->hide();
    editor->releaseMouse();
}

void LCDNumber::onSetIntValue()
{
    if (applying)
        return;
    const QScopedValueRollback<bool> guard(applying, true);
    int whole = wholeEditor->text().toInt();
    if (whole < 0)
        whole = wholeValue();
    wholeEditor->setText(QString::number(whole));
    wholeDisplay->display(whole);
    closeEditor(wholeEditor);
    emit LCDvalueChange(float(whole) + float(hundredthsValue()) / 100.0f);
}

void LCDNumber::onSetFloatValue()
{
    if (applying)
        return;
    const QScopedValueRollback<bool> guard(applying, true);
    const QString text = hundredthsEditor->text();
    const int digits = text.toInt();
    int hundredths = hundredthsValue();
    if (digits >= 0) {
        hundredths = int(digits / std::pow(10.0, text.size() - 2));
        hundredthsEditor->setText(QString::number(hundredths));
    }
    hundredthsDisplay->display(hundredths);
    closeEditor(hundredthsEditor);
    emit LCDvalueChange(float(wholeValue()) + float(hundredths) / 100.0f);
}
