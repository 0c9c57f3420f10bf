/*
 * Shows messages and device counts by writing them straight into the generated form's widgets.
 */
#include "app/StatusBarWidget.h"

#include "ui_StatusBarWidget.h"

StatusBarWidget::StatusBarWidget(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_StatusBarWidget>())
{
    ui->setupUi(this);
}

// Defined here because unique_ptr needs the complete Ui_StatusBarWidget to delete it, and the
// header merely declares it.
StatusBarWidget::~StatusBarWidget() = default;

void StatusBarWidget::onStatusMsgChanged(const QString &message)
{
    ui->MsgLable->setText(message);
}

void StatusBarWidget::onDeviceStatusChanged(int routers, int chargePlates)
{
    ui->usbStatusCheck->setChecked(routers > 0);
    ui->usbStatusCheck->setText(QString::number(routers));
    ui->chargeStatusCheck->setChecked(chargePlates > 0);
}
