/*
 * Drives the rename dialog against real files in a work folder and checks what is on disk
 * afterwards as well as what the dialog shows. A take's .RAW and the .TRE of the same base name
 * have to move together, and a refused name must leave both where they are. The plain tests set
 * the text and call the dialog directly, so they reach its checks without the field's filter. The
 * others send keys, clipboard text and clicks to the widgets, so that filter takes part. In the
 * renaming tests setFilePath() comes first, since it gives the dialog its take and fills the
 * field.
 */
#include "FileDockFixture.h"

#include "animation/AnimationRename.h"

#include <QClipboard>
#include <QLabel>
#include <QValidator>

namespace {

class Rename : public FileDockFixture
{
protected:
    QLineEdit *field() const { return dialog.findChild<QLineEdit *>("LE_newFileName"); }
    QLabel *error() const { return dialog.findChild<QLabel *>("legalCheckLabel"); }

    // setText() is not held back by the field's validator, so even an empty name reaches the
    // dialog's own check.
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
    // Only the base name is typed: from "b" the dialog builds ExportAnimation/b.RAW, keeping
    // folder and extension.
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
    // One dialog serves all three names, so a refusal must leave it ready for another try. The
    // take's own name "a" counts as taken, just like "b", which belongs to another take.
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
    // The take brings no cache that would replace this one. Left in place, it would share the base
    // name of the renamed b.RAW and pass for its cache.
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
    // validate() takes its text and position by reference, hence the copy and the local. An
    // Intermediate result counts as refused here.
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

// The take's own name, which the dialog shows first, breaks the field's character rule, after
// which the field lets any typing through: the name is judged again on confirm. Nothing moves,
// and nothing outside the recording folder is touched.
struct HostileName
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *label;
    QString text;
    // Pasted whole: a name that starts as the rule allows is filtered again while it is typed,
    // and control characters cannot be typed.
    bool pasted;
    QString refusal;
};

class RenameTyped : public Rename, public ::testing::WithParamInterface<HostileName>
{
protected:
    void enter(const HostileName &name)
    {
        field()->setFocus();
        // Selects the take's own name so that the input replaces it instead of being added to it.
        QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
        // Typed key by key, "a/b" would end as "ab": after "a" the text fits the rule again, so
        // the slash is dropped.
        if (name.pasted) {
            QApplication::clipboard()->setText(name.text);
            QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(field(), name.text);
        }
        QTest::mouseClick(dialog.findChild<QPushButton *>("PBTN_confirm"), Qt::LeftButton);
    }
};

TEST_P(RenameTyped, NameLeavingTheFolderOrHidingIsRefused)
{
    const QString take = writeTake("ExportAnimation/20261218_092345_Actor1(Live).RAW", 1.0);
    writeFile("ExportAnimation/20261218_092345_Actor1(Live).TRE", "cache");
    // Lies where "../h-moved" would put the cache, so a rename leaving the folder would show up as
    // changed content.
    const QString outside = writeFile("h-moved.TRE", "not the studio's");
    dialog.setFilePath(take);
    dialog.show();
    ASSERT_EQ(field()->text(), "20261218_092345_Actor1(Live)");

    enter(GetParam());
    // Stops here if the field altered the name, since the checks below would then judge a
    // different one.
    ASSERT_EQ(field()->text(), GetParam().text) << "the field's filter let it through";
    EXPECT_EQ(error()->text(), GetParam().refusal);
    EXPECT_EQ(error()->styleSheet(), "QLabel#legalCheckLabel {color: red;}");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getNewFilePath(), take);
    // Without QDir::Hidden a take renamed to ".h-hidden" would be missing from the list instead of
    // showing under its new name.
    EXPECT_EQ(QDir(work.filePath("ExportAnimation")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"20261218_092345_Actor1(Live).RAW", "20261218_092345_Actor1(Live).TRE"}));
    EXPECT_EQ(takesamples::fileBytes(outside), "not the studio's");
    EXPECT_FALSE(QFileInfo::exists(work.filePath("h-moved.RAW")));
}

const QString separator = QStringLiteral("文件名不能包含路径分隔符（/ 或 \\）");
const QString dots = QStringLiteral("文件名不能包含“..”");
const QString leading = QStringLiteral("文件名不能以“.”或“-”开头");
const QString control = QStringLiteral("文件名不能包含控制字符");

// Some names break several rules, and the expected message fixes which is reported: "../h-moved"
// gives the separator message although it also holds ".." and starts with a dot, and ".." gives
// the dots message, not the one on leading characters.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameTyped,
    ::testing::Values(HostileName{"up_one", "../h-moved", false, separator},
                      HostileName{"up_two", "../../h-escape", false, separator},
                      HostileName{"absolute", "/tmp/h-abs", false, separator},
                      HostileName{"into_a_folder", "a/b", true, separator},
                      HostileName{"backslash", "a\\b", true, separator}, HostileName{"parent", "..", false, dots},
                      HostileName{"dots_inside", "a..b", true, dots},
                      HostileName{"hidden", ".h-hidden", false, leading}, HostileName{"option", "-rf", false, leading},
                      HostileName{"control", QStringLiteral("a\u0001b"), true, control},
                      HostileName{"tab", "a\tb", true, control}),
    [](const ::testing::TestParamInfo<HostileName> &info) { return std::string(info.param.label); });

// A name typed over the take's own still renames both files in place.
TEST_F(Rename, TypedNameOverTheTakesOwnRenamesInPlace)
{
    const QString take = writeTake("ExportAnimation/20261218_092345_Actor1(Live).RAW", 1.0);
    writeFile("ExportAnimation/20261218_092345_Actor1(Live).TRE", "cache");
    dialog.setFilePath(take);
    dialog.show();
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
    // Once "w" has replaced the old name the text fits the rule, so the filter is active for the
    // rest and has to let "alk_2" pass.
    QTest::keyClicks(field(), "walk_2");
    QTest::mouseClick(dialog.findChild<QPushButton *>("PBTN_confirm"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getNewFilePath(), work.filePath("ExportAnimation/walk_2.RAW"));
    // The exact list also proves that neither old file stayed behind.
    EXPECT_EQ(QDir(work.filePath("ExportAnimation")).entryList(QDir::Files), QStringList({"walk_2.RAW", "walk_2.TRE"}));
}

} // namespace
