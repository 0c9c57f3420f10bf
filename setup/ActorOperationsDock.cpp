#include "setup/ActorOperationsDock.h"

#include "setup/StandPosWidget.h"

ActorOperationsDock::ActorOperationsDock(QWidget *parent) : QDockWidget(parent), standPos(new StandPosWidget(this))
{
    setObjectName(QStringLiteral("ActorOperationsDock"));
    setWindowTitle(QStringLiteral("人物栏"));
    setWidget(standPos);
}

void ActorOperationsDock::onCurrentActor(const uint32_t &suitNum, const QString &name)
{
    suitNumber = suitNum;
    actorName = name;
    setWindowTitle(name);
    standPos->setCurrentActor(suitNum, name);
}

void ActorOperationsDock::onStartStandard()
{
    standPos->onAutoStartCalibration();
}

void ActorOperationsDock::closeEvent(QCloseEvent *event)
{
    emit actorOperatorDockClose();
    QDockWidget::closeEvent(event);
}
