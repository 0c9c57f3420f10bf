#include "animation/AnimationManagerDock.h"

AnimationManagerDock::AnimationManagerDock(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("AnimationManagerDock"));
    setWindowTitle(QStringLiteral("录制文件管理"));
}

void AnimationManagerDock::onOpenAction() {}

void AnimationManagerDock::onExportFile() {}

void AnimationManagerDock::onExportTimeFile() {}

void AnimationManagerDock::closeEvent(QCloseEvent *event)
{
    emit sigAnimationManagerDockClose();
    QDockWidget::closeEvent(event);
}
