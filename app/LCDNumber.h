#pragma once

#include <QWidget>

class CLDLineEdit;
class QLCDNumber;

// The time line's current frame: whole frames and hundredths on two displays. A double click
// on either opens an editor for it; the typed frame is announced by LCDvalueChange.
class LCDNumber : public QWidget
{
    Q_OBJECT
public:
    explicit LCDNumber(QWidget *parent = nullptr);

    // Whole display + hundredths display / 100.
    float frameValue() const;
    int wholeValue() const;
    int hundredthsValue() const;
    // Shows the two parts without announcing anything.
    void display(int whole, int hundredths);

signals:
    void LCDvalueChange(float value);

public slots:
    void onSetIntValue();
    // The editor's text is read as the digits after the decimal point: "5" is 50 hundredths.
    void onSetFloatValue();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void openEditor(CLDLineEdit *editor, QLCDNumber *over, int value);
    void closeEditor(CLDLineEdit *editor);

    QLCDNumber *m_wholeDisplay;
    QLCDNumber *m_hundredthsDisplay;
    CLDLineEdit *m_wholeEditor;
    CLDLineEdit *m_hundredthsEditor;
    // Closing an editor takes its focus, which finishes the editing once more: ignored.
    bool m_applying = false;
};
