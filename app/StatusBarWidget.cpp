#include "app/StatusBarWidget.h"

#include "ui_StatusBarWidget.h"

StatusBarWidget::StatusBarWidget(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_StatusBarWidget>())
{
    ui->setupUi(this);
}

StatusBarWidget::~StatusBarWidget() = default;

void StatusBarWidget::onStatusMsgChanged(const QString &message)
{
    ui->MsgLable->setText(message);
}
