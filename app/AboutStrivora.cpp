/*
 * Fills the generated form once, in the constructor; nothing is refreshed later.
 */
#include "app/AboutStrivora.h"

#include "app/VersionTexts.h"

#include "ui_AboutStrivora.h"

#include <QFile>

AboutStrivora::AboutStrivora(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_AboutStrivora>())
{
    ui->setupUi(this);
    // Qt deletes the dialog on close, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->LBL_Version->setText(QString::fromStdString(versionNumberString()));
    ui->LBL_releaseDate->setText(QString::fromStdWString(releaseDateString()));
    setWindowTitle(QStringLiteral("关于 ") + QStringLiteral("DARVETH Strivora "));
    connect(ui->about_closeBtn, &QPushButton::clicked, this, &AboutStrivora::onClose);

    // A relative name, so it depends on the working directory; if opening fails, the form's own
    // text stays.
    QFile readme(QStringLiteral("readme.txt"));
    if (readme.open(QIODevice::ReadOnly))
        ui->showTextEdit->setText(QString::fromLocal8Bit(readme.readAll()));
}

AboutStrivora::~AboutStrivora() = default;

void AboutStrivora::onClose()
{
    close();
}
