/*
 * Stands in for dialogs: each call adds an entry to the record and returns at once, so a test does
 * not wait for a user. Questions draw on one queue of answers, while the file and folder dialogs
 * share one queue of paths, which a test must fill in the order the dialogs open.
 */
#include "RecordingPrompter.h"

RecordingPrompter &RecordingPrompter::current()
{
    // The cast is unchecked: the installed prompter must be a RecordingPrompter.
    return static_cast<RecordingPrompter &>(Prompter::instance());
}

void RecordingPrompter::information(QWidget *, const QString &title, const QString &text, const QString &styleSheet)
{
    prompts.push_back({"information", title, text, styleSheet});
}

QMessageBox::StandardButton RecordingPrompter::question(QWidget *, const QString &title, const QString &text,
                                                        QMessageBox::StandardButtons,
                                                        QMessageBox::StandardButton defaultButton)
{
    prompts.push_back({"question", title, text, QString()});
    return answers.isEmpty() ? defaultButton : answers.takeFirst();
}

void RecordingPrompter::warning(QWidget *, const QString &title, const QString &text)
{
    prompts.push_back({"warning", title, text, QString()});
}

QString RecordingPrompter::openFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    prompts.push_back({"open", caption, QString(), QString()});
    return nextPath();
}

QStringList RecordingPrompter::openFileNames(QWidget *, const QString &caption, const QString &, const QString &)
{
    prompts.push_back({"openMany", caption, QString(), QString()});
    const QString path = nextPath();
    // One queued entry holds a whole selection, its paths parted by line breaks. Splitting an
    // empty string would give a list of one empty path, not an empty list.
    return path.isEmpty() ? QStringList() : path.split('\n');
}

QString RecordingPrompter::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    prompts.push_back({"save", caption, QString(), QString()});
    return nextPath();
}

QString RecordingPrompter::existingDirectory(QWidget *, const QString &caption, const QString &)
{
    prompts.push_back({"directory", caption, QString(), QString()});
    return nextPath();
}

QString RecordingPrompter::nextPath()
{
    return paths.isEmpty() ? QString() : paths.takeFirst();
}
