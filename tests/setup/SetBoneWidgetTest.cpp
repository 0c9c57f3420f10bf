/*
 * Drives the body dimension table as a user would: values are typed, buttons clicked and templates
 * loaded, then the result label, the cell texts, the saved file and the actor's bones are
 * compared. Typing changes the table; the bones are rescaled by the apply button, which refuses
 * invalid cells and a torso that is too short. Dialogs go through a shared recording prompter,
 * which answers with the paths queued before the click and keeps the prompts for checking.
 */
#include "QStringPrinter.h"
#include "RecordingPrompter.h"
#include "SetupFixtures.h"

#include "setup/BoneLenListLineEdit.h"
#include "setup/BoneLengthTemplate.h"
#include "setup/setBoneWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BodyDimensionEditor : public ::testing::Test
{
protected:
    // The prompter is shared between tests: prompts left from an earlier one would spoil the
    // counts, and a path left in the queue could answer a later dialog, so the destructor empties
    // that.
    BodyDimensionEditor() { prompter().prompts.clear(); }
    ~BodyDimensionEditor() override { prompter().paths.clear(); }

    static RecordingPrompter &prompter() { return RecordingPrompter::current(); }

    BoneLenListLineEdit *cell(int row)
    {
        // The cast is unchecked and relies on column 0 holding a BoneLenListLineEdit in the rows
        // used here.
        return static_cast<BoneLenListLineEdit *>(
            editor.findChild<QTableWidget *>("bonesDataTable")->cellWidget(row, 0));
    }
    QString shown(int row) { return cell(row)->text(); }
    QString result() { return editor.findChild<QLabel *>("resultLabel")->text(); }
    bool resultIsGreen() { return editor.findChild<QLabel *>("resultLabel")->styleSheet().contains("green"); }

    // Types a value into a cell and confirms it, as the user does.
    void type(int row, const QString &text)
    {
        // `setText` does not emit `editingFinished`, so the signal is sent by hand; the text alone
        // would not count as confirmed.
        cell(row)->setText(text);
        emit cell(row)->editingFinished();
    }
    void leaveEmpty(int row)
    {
        cell(row)->clear();
        // Sent straight to the cell, the event needs no visible window or real keyboard focus.
        // `sendEvent` delivers it before returning, so it can live on the stack.
        QFocusEvent focusOut(QEvent::FocusOut);
        QCoreApplication::sendEvent(cell(row), &focusOut);
    }
    void click(const char *button) { editor.findChild<QPushButton *>(button)->click(); }

    QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    setBoneWidget editor;
    QTemporaryDir dir;
};

TEST_F(BodyDimensionEditor, WithoutAnActorTemplatesLoadButNothingApplies)
{
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(shown(row), "0.00");
    EXPECT_TRUE(cell(4)->isReadOnly() && cell(10)->isReadOnly() && cell(14)->isReadOnly());
    EXPECT_FALSE(cell(0)->isReadOnly());

    auto *male175 = editor.findChild<QAction *>("male175Action");
    ASSERT_TRUE(male175);
    EXPECT_EQ(male175->text(), "男：175cm");
    male175->trigger();
    EXPECT_FALSE(male175->isChecked());
    EXPECT_EQ(shown(0), "175.00");
    EXPECT_EQ(shown(7), "21.00");
    EXPECT_EQ(result(), "不存在动画模型");
    EXPECT_FALSE(resultIsGreen());

    click("applyBtn");
    EXPECT_EQ(result(), "不存在动画模型");
    EXPECT_TRUE(prompter().prompts.isEmpty());
}

TEST_F(BodyDimensionEditor, TypedDimensionsRescaleTheActor)
{
    osg::ref_ptr<ActorModel> actor = setupfixtures::templateActor();
    ASSERT_TRUE(actor);
    editor.setActorModel(actor);
    EXPECT_EQ(shown(0), "175.00");
    EXPECT_EQ(shown(5), "18.00");

    type(0, "180");
    EXPECT_EQ(shown(1), "94.19") << "the crotch height follows the height";
    EXPECT_EQ(result(), "");
    type(6, "178.5");
    EXPECT_EQ(shown(11), "19.19");

    click("applyBtn");
    EXPECT_EQ(result(), "操作成功");
    EXPECT_TRUE(resultIsGreen());
    // Measured back from the bones, since the cells alone would look right even if the actor had
    // not been rescaled.
    BodyDimensions measured;
    convertBoneLengthsToParams(actor->body().boneLengths(), measured);
    EXPECT_NEAR(measured[0], 180.0f, 0.01f);
    EXPECT_NEAR(measured[1], 94.194f, 0.01f);
    EXPECT_EQ(shown(0), "180.00") << "the table shows the rescaled skeleton";
}

TEST_F(BodyDimensionEditor, RefusedOrEmptyCellsBlockApplyUntilMended)
{
    osg::ref_ptr<ActorModel> actor = setupfixtures::templateActor();
    editor.setActorModel(actor);
    const BoneLengthMap before = actor->body().boneLengths();

    // A cell becomes invalid in two ways here: by a value the rules refuse, then by being left
    // empty. Each blocked apply adds one prompt and leaves the bones alone; the count still at 2
    // after the last apply shows that it went through without a warning.
    type(5, "3");
    EXPECT_EQ(result(), "不合法的骨骼长度");
    EXPECT_EQ(cell(5)->styleSheet(), BoneLenListLineEdit::refusedStyle);
    click("applyBtn");
    ASSERT_EQ(prompter().prompts.size(), 1);
    EXPECT_EQ(prompter().prompts[0].kind, "information");
    EXPECT_EQ(prompter().prompts[0].text, "存在不合法的骨骼长度，请修正后应用!");
    EXPECT_EQ(actor->body().boneLengths(), before);

    type(5, "20");
    EXPECT_EQ(cell(5)->styleSheet(), BoneLenListLineEdit::normalStyle);
    leaveEmpty(7);
    EXPECT_EQ(cell(7)->styleSheet(), BoneLenListLineEdit::refusedStyle);
    click("applyBtn");
    EXPECT_EQ(prompter().prompts.size(), 2);
    EXPECT_EQ(actor->body().boneLengths(), before);

    type(7, "22");
    click("applyBtn");
    EXPECT_EQ(result(), "操作成功");
    EXPECT_EQ(prompter().prompts.size(), 2);
}

TEST_F(BodyDimensionEditor, ApplyRefusesATorsoShorterThanItsParts)
{
    osg::ref_ptr<ActorModel> actor = setupfixtures::templateActor();
    editor.setActorModel(actor);
    const BoneLengthMap before = actor->body().boneLengths();
    // Row 2 passes the check made on typing, so the comparison with pelvis and waist is left to
    // apply, which reports in the label.
    type(2, "5");
    EXPECT_EQ(shown(2), "5.00") << "the edit rule only bounds the torso from above";
    click("applyBtn");
    EXPECT_EQ(result(), "身长不能小于骨盆和腰部的长度之和");
    EXPECT_FALSE(resultIsGreen());
    EXPECT_EQ(actor->body().boneLengths(), before);
}

TEST_F(BodyDimensionEditor, SaveReportsSuccessOnlyForAWrittenFile)
{
    editor.setActorModel(setupfixtures::templateActor());
    // The extension is matched with its case, so `a.MCC` becomes `a.MCC.mcc`. The cancelled case
    // follows three successes in the same editor, so its empty result also shows that the old
    // message was cleared.
    const struct
    {
        const char *name;
        QString chosen;
        QString written; // empty: nothing written
        const char *result;
    } cases[] = {
        {"plain name", dir.filePath("male175"), dir.filePath("male175.mcc"), "操作成功"},
        {"with extension", dir.filePath("mine.mcc"), dir.filePath("mine.mcc"), "操作成功"},
        {"extension in capitals", dir.filePath("a.MCC"), dir.filePath("a.MCC.mcc"), "操作成功"},
        {"cancelled", QString(), QString(), ""},
        {"folder missing", dir.filePath("missing/b"), QString(), "无法写入文件"},
    };
    for (const auto &c : cases) {
        prompter().paths = QStringList{c.chosen};
        click("saveBtn");
        EXPECT_EQ(result(), QString::fromUtf8(c.result)) << c.name;
        EXPECT_EQ(resultIsGreen(), !c.written.isEmpty()) << c.name;
        if (!c.written.isEmpty()) {
            EXPECT_EQ(fileBytes(c.written), BoneLengthTemplate::toXml(editor.values())) << c.name;
        }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/b.mcc")));
    EXPECT_EQ(prompter().prompts.last().title, "骨骼长度数据另存为：");

    leaveEmpty(3);
    click("saveBtn");
    EXPECT_EQ(result(), "请填写全部表格");
}

// A template that names one dimension changes only that row; one with a value no body has
// changes nothing and says which entry.
TEST_F(BodyDimensionEditor, LoadTakesWhatAPartialTemplateNamesAndRefusesWhatNoBodyMeasures)
{
    editor.setActorModel(setupfixtures::templateActor());
    QStringList before;
    for (int row = 0; row < 15; ++row)
        before << shown(row);
    // The file is closed when the lambda returns, so its content is written out before the editor
    // opens it.
    const auto writeTemplate = [this](const char *name, const QByteArray &xml) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        return file.fileName();
    };

    prompter().paths =
        QStringList{writeTemplate("span.mcc", "<BonesLength><BoneLength index=\"6\" value=\"180\"/></BonesLength>")};
    click("loadSchemeBtn");
    EXPECT_EQ(result(), "操作成功");
    // The other rows must keep their text: loading a value does not carry others along, as typing
    // a height does with the crotch height.
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(shown(row), row == 6 ? QStringLiteral("180.00") : before[row]) << row;

    prompter().paths = QStringList{writeTemplate("zero.mcc", "<BonesLength><BoneLength index=\"6\" value=\"150\"/>"
                                                             "<BoneLength index=\"9\" value=\"0\"/></BonesLength>")};
    click("loadSchemeBtn");
    EXPECT_EQ(result(), "模板文件中第 9 项的值 0 不是人体的尺寸");
    EXPECT_FALSE(resultIsGreen());
    // Entry 6 with 150 comes before the refused entry 9, yet row 6 keeps 180: a refused template
    // is not applied in part.
    EXPECT_EQ(shown(6), "180.00");

    // The one queued path was used by the click before, so this dialog gives no file, as if
    // cancelled.
    click("loadSchemeBtn");
    EXPECT_EQ(result(), "请选择一个文件");
    EXPECT_EQ(prompter().prompts.last().title, "选择一个配置文件");

    prompter().paths = QStringList{dir.filePath("absent.mcc")};
    click("loadSchemeBtn");
    EXPECT_EQ(result(), "无法读取模板文件");

    // A refusal says which limit the file broke, and all of it shows in the panel.
    editor.resize(287, 600);
    editor.show();
    const QByteArray deep = QByteArray("<BonesLength>") + QByteArray("<a>").repeated(40)
                            + QByteArray("</a>").repeated(40) + "</BonesLength>";
    prompter().paths = QStringList{writeTemplate("deep.mcc", deep)};
    click("loadSchemeBtn");
    EXPECT_EQ(result(), "无法读取模板文件：元素嵌套超过 16 层，不是模板");
    EXPECT_FALSE(resultIsGreen());
    // Layout runs from posted events; without this call the label could still have its old size
    // when measured.
    QCoreApplication::processEvents();
    const QLabel *label = editor.findChild<QLabel *>("resultLabel");
    const QRect room = label->contentsRect();
    // Measures the text at the label's own width with height to spare, wrapping only if the label
    // does, so text that would be cut off comes out larger than the room.
    const QSize needed =
        label->fontMetrics()
            .boundingRect(QRect(0, 0, room.width(), 100000), label->wordWrap() ? Qt::TextWordWrap : 0, result())
            .size();
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
    // A label with enough room could still reach past the panel's right edge, hence the check in
    // editor coordinates.
    EXPECT_LE(label->mapTo(&editor, label->rect().bottomRight()).x(), editor.width());

    editor.findChild<QAction *>("female150Action")->trigger();
    EXPECT_EQ(result(), "操作成功");
    EXPECT_EQ(shown(0), "150.00");
}

} // namespace
