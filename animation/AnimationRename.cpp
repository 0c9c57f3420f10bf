/*
 * Lets the user rename a take file within its folder and moves the take's cache along with it.
 * setFilePath must come before confirm, which builds the new path from the folder and suffix found
 * there. A refused name leaves the dialog open with the reason shown.
 */
#include "animation/AnimationRename.h"

#include "animation/AnimationFileInfo.h"
#include "animation/FileNameCheck.h"
#include "ui_AnimationRename.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpressionValidator>

AnimationRename::AnimationRename() : QDialog(nullptr), ui(std::make_unique<Ui_AnimationRename>())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral("Resources/Images/StrivoraLogo.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->LE_newFileName->setMaxLength(128);
    ui->LE_newFileName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^([a-zA-Z]*_*\\d*)*$")), this));
    connect(ui->PBTN_confirm, &QPushButton::clicked, this, &AnimationRename::confirm);
    connect(ui->PBTN_cancle, &QPushButton::clicked, this, &AnimationRename::cancle);
}

AnimationRename::~AnimationRename() = default;

void AnimationRename::setFilePath(const QString &path)
{
    currentPath = givenPath = path;
    // For "a/b.RAW", 7 characters less the 5 of the name leave "a/", slash included, so confirm
    // can append the new name directly.
    const QFileInfo file(path);
    // Cut at the file name, not at the first occurrence of the name, which may sit in a folder.
    folderPrefix = path.left(path.size() - file.fileName().size());
    ui->LE_newFileName->setText(file.baseName());
}

void AnimationRename::confirm()
{
    const QString text = ui->LE_newFileName->text();
    if (const QString refusal = FileNameCheck::refusal(text); !refusal.isEmpty()) {
        showError(refusal);
        return;
    }
    const QString newPath = folderPrefix + text + QLatin1Char('.') + QFileInfo(givenPath).suffix();
    // An unchanged name is refused here as well, because the take itself already has that path.
    if (QFileInfo::exists(newPath)) {
        showError(QStringLiteral("当前文件夹下已存在同名文件"));
        return;
    }
    // If the take has gone meanwhile, the dialog closes with currentPath unchanged.
    if (QFileInfo::exists(currentPath)) {
        if (!QFile::rename(currentPath, newPath)) {
            showError(QStringLiteral("重命名失败"));
            return;
        }
        // A cache left under the new name belongs to no take; it must not pass for this one's.
        QFile::remove(takeCachePath(newPath));
        // QFile::rename does not overwrite, hence the removal first. The result is ignored, as a
        // take may have no cache.
        QFile::rename(takeCachePath(currentPath), takeCachePath(newPath));
        currentPath = newPath;
    }
    close();
}

void AnimationRename::cancle()
{
    currentPath = givenPath;
    close();
}

void AnimationRename::showError(const QString &text)
{
    ui->legalCheckLabel->setText(text);
    ui->legalCheckLabel->setStyleSheet(QStringLiteral("QLabel#legalCheckLabel {color: red;}"));
}
