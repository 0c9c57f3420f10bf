/*
 * Shows a warning form whose exit button closes it; closing also deletes the dialog, so create it
 * with new.
 */
#include "setup/SeriousWarnDialog.h"

#include "ui_SeriousWarnDialog.h"

SeriousWarnDialog::SeriousWarnDialog(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_SeriousWarnDialog>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->exit_button, &QPushButton::clicked, this, &SeriousWarnDialog::onClose);
}

// Defined here, where Ui_SeriousWarnDialog is complete, as unique_ptr needs that to delete it.
SeriousWarnDialog::~SeriousWarnDialog() = default;

void SeriousWarnDialog::onClose()
{
    close();
}
