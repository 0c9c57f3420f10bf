#include "animation/FrameAmendDock.h"

#include "actor/ActorModel.h"

FrameAmendDock::FrameAmendDock(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("FrameAmendDock"));
    setWindowTitle(QStringLiteral("帧数据编辑"));
}

void FrameAmendDock::setCurPalyActorModel(ActorModel *actor, const QString &path)
{
    curActor = actor;
    curPath = path;
}

void FrameAmendDock::onSetPlayFrameRange(float, float) {}

void FrameAmendDock::onCurFrameTime(float) {}

void FrameAmendDock::onSaveFramesAmendToFile() {}

void FrameAmendDock::closeEvent(QCloseEvent *event)
{
    emit sigFrameAmendDockClose();
    QDockWidget::closeEvent(event);
}
