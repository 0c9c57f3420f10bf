#pragma once

#include <QWidget>

class QDockWidget;
class QToolButton;

// The title bar of a dock whose title runs down its side (the docks under the 3D view, which
// are short): the close and float buttons in one column, and beside them the title written top
// to bottom in upright characters, as Chinese is written in columns. On a dock too short for the
// whole title at the widget's font the characters get smaller, down to a legible floor, before
// the title is cut. Mouse presses it does not take go to the dock, which moves and floats as
// with its own title bar.
class DockSideTitle : public QWidget
{
    Q_OBJECT
public:
    // Installs itself as `dock`'s title bar.
    explicit DockSideTitle(QDockWidget *dock);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The title as drawn at the current height: whole, or cut and ended with "…".
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Column
    {
        QFont font;
        int step; // pixels from one character to the next
        QString text;
    };
    // The title laid out for `height` pixels.
    Column titleColumn(int height) const;
    void followFeatures();

    QDockWidget *m_dock;
    QToolButton *m_closeButton;
    QToolButton *m_floatButton;
};
