#pragma once

#include "platform/Prompter.h"

#include <QStringList>
#include <QVector>

// A prompter for tests: records every prompt and answers from queues filled by the test.
class RecordingPrompter : public Prompter
{
public:
    struct Prompt
    {
        QString kind; // "information", "question", "warning", "open", "openMany", "save", "directory"
        QString title;
        QString text;
        QString styleSheet;
    };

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

    // The prompter the test main installed.
    static RecordingPrompter &current();

    QVector<Prompt> prompts;
    // Answers are taken from the front; an empty queue answers the default button or "".
    QVector<QMessageBox::StandardButton> answers;
    QStringList paths;

private:
    QString nextPath();
};
