#pragma once

#include <QLineEdit>

// One cell of the body-dimension table. An editable cell knows its row; pressing it takes the
// red of a refused value away.
class BoneLenListLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    static const QString normalStyle;
    static const QString derivedStyle;
    static const QString refusedStyle;

    // A read-only cell when `editable` is false (the dimensions that follow from others).
    BoneLenListLineEdit(int row, bool editable, QWidget *parent = nullptr);

    int row() const { return m_rowIndex; }

signals:
    // The cell was left or confirmed empty; the validator keeps editingFinished() from telling.
    void leftEmpty();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_rowIndex;
};
