#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class Ui_AnimationRename;

// The modal dialog that gives a take a new name: the take and its cache file are renamed in
// their folder, and the new path is reported. Names are ASCII letters, underscores and digits.
class AnimationRename : public QDialog
{
    Q_OBJECT
public:
    AnimationRename();
    ~AnimationRename() override;

    void setFilePath(const QString &path);
    // The take's path after the dialog: the new one when it was renamed, else the given one.
    QString getNewFilePath() const { return currentPath; }

public slots:
    void confirm();
    void cancle();

private:
    void showError(const QString &text);

    std::unique_ptr<Ui_AnimationRename> ui;
    QString currentPath;
    QString givenPath;
    QString folderPrefix; // the given path up to its file name
};
