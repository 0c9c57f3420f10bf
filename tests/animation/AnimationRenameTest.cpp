#include "FileDockFixture.h"

#include "animation/AnimationRename.h"

#include <QLabel>
#include <QValidator>

namespace {

class Rename : public FileDockFixture
{
protected:
    QLineEdit *field() const { return dialog.findChild<QLineEdit *>("LE_newFileName"); }
    QLabel *error() const { return dialog.findChild<QLabel *>("legalCheckLabel"); }

    void confirm(const QString &name)
    {
        field()->setText(name);
        dialog.confirm();
    }

    AnimationRename dialog;
};

TEST_F(Rename, ShowsTheBaseNameAndRenamesBothFiles)
{
    const QString take = writeTake("ExportAnimation/a.RAW", 1.0);
    writeFile("ExportAnimation/a.TRE", "cache");
    dialog.setFilePath(take);
    EXPECT_EQ(field()->text(), "a");
    confirm("b");
    EXPECT_EQ(dialog.getNewFilePath(), work.filePath("ExportAnimation/b.RAW"));
    EXPECT_TRUE(QFile::exists(work.filePath("ExportAnimation/b.RAW")));
    EXPECT_EQ(takesamples::fileBytes(work.filePath("ExportAnimation/b.TRE")), "cache");
    EXPECT_FALSE(QFile::exists(take));
    EXPECT_FALSE(QFile::exists(work.filePath("ExportAnimation/a.TRE")));
}

TEST_F(Rename, RefusedNamesKeepTheDialogOpenAndCancelKeepsThePath)
{
    const QString take = writeTake("ExportAnimation/a.RAW", 1.0);
    writeTake("ExportAnimation/b.RAW", 1.0);
    dialog.setFilePath(take);
    dialog.show();
    for (const auto &[name, text] : {std::pair<QString, QString>{"", QStringLiteral("文件名不能为空")},
                                     {"a", QStringLiteral("当前文件夹下已存在同名文件")},
                                     {"b", QStringLiteral("当前文件夹下已存在同名文件")}}) {
        confirm(name);
        EXPECT_EQ(error()->text(), text) << name.toStdString();
        EXPECT_EQ(error()->styleSheet(), "QLabel#legalCheckLabel {color: red;}");
        EXPECT_TRUE(dialog.isVisible());
    }
    dialog.cancle();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getNewFilePath(), take);
    EXPECT_TRUE(QFile::exists(take));
}

TEST_F(Rename, StaleCacheUnderTheNewNameIsNotTakenForTheTakes)
{
    const QString take = writeTake("ExportAnimation/a.RAW", 1.0); // never solved: no cache
    writeFile("ExportAnimation/b.TRE", "left by a deleted take");
    dialog.setFilePath(take);
    confirm("b");
    EXPECT_TRUE(QFile::exists(work.filePath("ExportAnimation/b.RAW")));
    EXPECT_FALSE(QFile::exists(work.filePath("ExportAnimation/b.TRE")));
}

TEST_F(Rename, FieldTakesLettersUnderscoresAndDigitsOnly)
{
    const QValidator *validator = field()->validator();
    ASSERT_TRUE(validator);
    auto accepts = [&](QString text) {
        int pos = 0;
        return validator->validate(text, pos) == QValidator::Acceptable;
    };
    for (const char *good : {"take_01", "A", "__9", "9a_b"})
        EXPECT_TRUE(accepts(good)) << good;
    for (const char *bad : {"a b", "a.b", "a-b", "a(1)", "名字"})
        EXPECT_FALSE(accepts(bad)) << bad;
    EXPECT_EQ(field()->maxLength(), 128);
}

} // namespace
