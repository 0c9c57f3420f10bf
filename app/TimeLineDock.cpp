#include "app/TimeLineDock.h"

TimeLineDock::TimeLineDock(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("TimeLineDock"));
    setWindowTitle(QStringLiteral("时间轴"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
}

void TimeLineDock::onSetCurrentPlayTime(double) {}

void TimeLineDock::onSetCurrentPlayTime(float) {}

void TimeLineDock::onSetCurAnimationRange(double) {}

void TimeLineDock::closeEvent(QCloseEvent *event)
{
    emit timeLineDockClose();
    QDockWidget::closeEvent(event);
}
