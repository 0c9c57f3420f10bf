#include "setup/StandPosWidget.h"

#include "setup/PlaceholderSuit.h"

#include <QLabel>
#include <QVBoxLayout>

StandPosWidget::StandPosWidget(QWidget *parent) : QWidget(parent), standardingTips(new QLabel(this))
{
    setObjectName(QStringLiteral("StandPosWidget"));
    standardingTips->setObjectName(QStringLiteral("StandardingTips"));
    standardingTips->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(standardingTips);
    layout->addStretch();
}

void StandPosWidget::setCurrentActor(uint32_t suit, const QString &name)
{
    suitNumber = suit;
    actorName = name;
}

void StandPosWidget::onAutoStartCalibration()
{
    placeholdersuit::refuse(this, suitNumber, QStringLiteral("没有可校准的套装。"));
}
