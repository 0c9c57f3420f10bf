#include "setup/CalibrationNoticeDialog.h"

CalibrationNoticeDialog::CalibrationNoticeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalibrationNoticeDialog"));
    setWindowTitle(QStringLiteral("节点校准"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void CalibrationNoticeDialog::onSetCurActor(uint32_t suitNum, const QString &)
{
    suitNumber = suitNum;
}
