/*
 * Cells of the table show their state by background colour, and an editable cell reports when the
 * user leaves or confirms it without a value. The constructor fixes whether a cell can be typed
 * in, and the event handlers test that same read-only flag, so a derived cell keeps its grey and
 * never emits leftEmpty().
 */
#include "setup/BoneLenListLineEdit.h"

#include <QKeyEvent>
#include <QRegExpValidator>

const QString BoneLenListLineEdit::normalStyle = QStringLiteral("background-color:rgb(80,80,80)");
const QString BoneLenListLineEdit::derivedStyle = QStringLiteral("background-color:rgb(127,127,127)");
const QString BoneLenListLineEdit::refusedStyle = QStringLiteral("background-color:rgb(228,18,29)");

BoneLenListLineEdit::BoneLenListLineEdit(int row, bool editable, QWidget *parent) : QLineEdit(parent), m_rowIndex(row)
{
    setReadOnly(!editable);
    if (!editable) {
        setStyleSheet(derivedStyle);
        return;
    }
    // Up to three integer digits, the first 0 to 2, and up to two decimals.
    static const QRegExp cellPattern(
        QStringLiteral(R"(^(([0-2]?[0-9]?[0-9]{1}[\.]{1}[0-9]?[0-9]?)|([0-2]?[0-9]?[0-9]{1}))$)"));
    setValidator(new QRegExpValidator(cellPattern, this));
    setStyleSheet(normalStyle);
}

void BoneLenListLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (!isReadOnly())
        setStyleSheet(normalStyle);
    QLineEdit::mousePressEvent(event);
}

void BoneLenListLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!isReadOnly() && text().isEmpty())
        emit leftEmpty();
}

// The base class handles the key first, so the text tested here is the one left after the key
// press. Both the main Enter key and the keypad's count.
void BoneLenListLineEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    if (!isReadOnly() && text().isEmpty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        emit leftEmpty();
}
