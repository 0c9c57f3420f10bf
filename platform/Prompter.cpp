/*
 * Routes each prompt to the installed Prompter or else to Qt's modal dialogs. Callers fetch the
 * prompter through instance(), so a replacement takes effect from the next fetch. The
 * DialogPrompter methods block until the user has answered.
 */
#include "Prompter.h"

#include <QFileDialog>

namespace {
// A plain pointer without a lock or ownership: the prompter must stay alive until another one or
// nullptr is installed.
Prompter *installed = nullptr;
}

Prompter &Prompter::instance()
{
    // Lives until the process ends, so the returned reference stays valid after a replacement is
    // installed.
    static DialogPrompter dialogs;
    return installed ? *installed : dialogs;
}

void Prompter::setInstance(Prompter *prompter)
{
    installed = prompter;
}

void DialogPrompter::information(QWidget *parent, const QString &title, const QString &text, const QString &styleSheet)
{
    // Built by hand because QMessageBox::information takes no style sheet.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    if (!styleSheet.isEmpty())
        box.setStyleSheet(styleSheet);
    box.exec();
}

QMessageBox::StandardButton DialogPrompter::question(QWidget *parent, const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void DialogPrompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    // The pressed button is ignored, since the box offers only OK.
    QMessageBox::warning(parent, title, text);
}

QString DialogPrompter::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList DialogPrompter::openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                          const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString DialogPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString DialogPrompter::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
