/*
 * Reports the user's choice through `value` alone: confirming stores the parsed field and hides
 * the dialog, while cancelling goes through reject(), which zeroes it.
 */
#include "app/customFrame.h"

#include "ui_customFrame.h"

#include <QRegularExpressionValidator>

customFrame::customFrame(QWidget *) : QDialog(nullptr), ui(std::make_unique<Ui_customFrame>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->_cancleBtn, &QPushButton::clicked, this, &customFrame::onCancle);
    connect(ui->_confirmBtn, &QPushButton::clicked, this, &customFrame::onConfirm);
    // Two to nine digits without a leading zero; confirm still takes whatever the field holds.
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]{1,8}$")), this));
}

customFrame::~customFrame() = default;

void customFrame::onConfirm()
{
    value = ui->lineEdit->text().toFloat();
    // hide() ends a modal exec() without marking the dialog accepted, so its result code does not
    // tell confirm from cancel.
    hide();
}

void customFrame::onCancle()
{
    reject();
}

void customFrame::reject()
{
    value = 0.0f;
    QDialog::reject();
}
