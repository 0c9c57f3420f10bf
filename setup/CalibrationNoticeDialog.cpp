#include "setup/CalibrationNoticeDialog.h"

#include "setup/PlaceholderSuit.h"

#include <QLabel>
#include <QVBoxLayout>

CalibrationNoticeDialog::CalibrationNoticeDialog(QWidget *parent)
    : QDialog(parent), actorNameLabel(new QLabel(QStringLiteral("当前模型：无"), this))
{
    setObjectName(QStringLiteral("CalibrationNoticeDialog"));
    setWindowTitle(QStringLiteral("节点校准"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    actorNameLabel->setObjectName(QStringLiteral("actorNameLabel"));
    actorNameLabel->setWordWrap(true);
    (new QVBoxLayout(this))->addWidget(actorNameLabel);
}

void CalibrationNoticeDialog::onSetCurActor(uint32_t suitNum, const QString &actorName)
{
    suitNumber = suitNum;
    QString text = QStringLiteral("当前模型：") + actorName;
    if (placeholdersuit::is(suitNum))
        text += QLatin1Char('\n') + placeholdersuit::reason();
    actorNameLabel->setText(text);
}
