#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every modal question, notice and file chooser of the program goes through here, so that
// tests replace the dialogs with recorded answers and never block.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // An information box; `styleSheet` styles the box when not empty.
    virtual void information(QWidget *parent, const QString &title, const QString &text,
                             const QString &styleSheet = QString()) = 0;
    virtual QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    // The file choosers return an empty string (or list) when the user cancels.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) = 0;

    // The prompter in use: real dialogs unless one was installed.
    static Prompter &instance();
    // Installs `prompter` (not owned); nullptr restores the real dialogs.
    static void setInstance(Prompter *prompter);
};

// The real dialogs.
class DialogPrompter : public Prompter
{
public:
    void information(QWidget *parent, const QString &title, const QString &text, const QString &styleSheet) override;
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
};
