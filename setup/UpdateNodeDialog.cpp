#include "setup/UpdateNodeDialog.h"

UpdateNodeDialog::UpdateNodeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateNodeDialog"));
    setWindowTitle(QStringLiteral("固件升级"));
    setModal(true);
}
