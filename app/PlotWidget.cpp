#include "app/PlotWidget.h"

#include "setup/SelItem.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QResizeEvent>

#include <algorithm>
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
    setMinimumSize(MinimumWidth, MinimumHeight);
}

int PlotWidget::readableHeight()
{
    // The margins above and below the axis follow the fonts and texts in use, not the height.
    updateLayout();
    const int margins = height() - axisRect()->height();
    return QFontMetrics(font()).horizontalAdvance(yAxis->label()) + margins;
}

void PlotWidget::resizeEvent(QResizeEvent *event)
{
    // About 25 pixels of angle axis per tick label: 3 labels (-100, 0, 100) on the shortest plot,
    // 7 (-150 to 150) from about 175 pixels up. The title and the time labels take about 50.
    constexpr int fewestTicks = 3;
    constexpr int mostTicks = 5;
    const int axisLength = event->size().height() - 50;
    yAxis->ticker()->setTickCount(qBound(fewestTicks, axisLength / 25, mostTicks));
    // The angle axis's name keeps within the axis: smaller on a short plot, down to 8 pixels.
    QFont labelFont = font();
    const int labelLength = QFontMetrics(labelFont).horizontalAdvance(yAxis->label());
    if (labelLength > axisLength && labelLength > 0)
        labelFont.setPixelSize(std::max(8, QFontInfo(labelFont).pixelSize() * std::max(axisLength, 0) / labelLength));
    yAxis->setLabelFont(labelFont);
    QCustomPlot::resizeEvent(event);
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
