#include "app/PlotShowerDock.h"

PlotShowerDock::PlotShowerDock(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("PlotShowerDock"));
    setWindowTitle(QStringLiteral("制图"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
}

void PlotShowerDock::closeEvent(QCloseEvent *event)
{
    emit sigPlotShowerDockClose();
    QDockWidget::closeEvent(event);
}
