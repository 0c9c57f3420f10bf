#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A scratch working directory holding the staged run tree's files by symbolic link, made
// current for the lifetime of the object, so that the program's relative paths resolve there
// and its own files ("config.ini", "ExportAnimation/") never touch the run tree.
class WorkingDirectory
{
public:
    // `without` names files under "Resources/" to leave out (for example "Models").
    explicit WorkingDirectory(const QStringList &without = {});
    ~WorkingDirectory();

    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }
    // Replaces "config.ini" with `text`.
    void writeConfig(const QByteArray &text) const;

private:
    QTemporaryDir dir;
    QString previous;
};
