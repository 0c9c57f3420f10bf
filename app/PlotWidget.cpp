#include "app/PlotWidget.h"

#include "setup/SelItem.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include <cstdio>

namespace {

int dragEnterCount = 0; // every drag that entered any plot, GUI thread only

bool carriesSelItem(const QDropEvent *event)
{
    return event->mimeData() && event->mimeData()->hasFormat(QString::fromLatin1(SelItem::mimeType));
}

} // namespace

PlotWidget::PlotWidget(QWidget *parent) : QCustomPlot(parent)
{
    setBackground(QBrush(QColor(80, 80, 80)));
    setAcceptDrops(true);
}

void PlotWidget::dragEnterEvent(QDragEnterEvent *event)
{
    std::printf("%s:%d\r\n", "QCustomPlot::dragEnterEvent", dragEnterCount++);
    if (carriesSelItem(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlotWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesSelItem(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlotWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void PlotWidget::dropEvent(QDropEvent *event)
{
    if (!carriesSelItem(event)) {
        event->ignore();
        return;
    }
    emit acceptDropInput(event->mimeData());
    event->acceptProposedAction();
}

void PlotWidget::focusInEvent(QFocusEvent *event)
{
    emit focusIn(event);
    event->accept();
}

void PlotWidget::focusOutEvent(QFocusEvent *event)
{
    emit focusOut(event);
    event->accept();
}
