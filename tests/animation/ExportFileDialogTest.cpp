// The export dialog: its form, the folder choice, the range it exports and how it shows the
// end of an export, with the prompts answered by the test.
#include "BvhStrictReader.h"
#include "ExportTestSupport.h"
#include "RecordingPrompter.h"
#include "SwingingActorTest.h"
#include "TestPaths.h"
#include "animation/ExportFileDialog.h"
#include "scene/PlaybackControls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTemporaryDir>
#include <QTest>

using namespace exportfixture;

namespace {

// Gives the dialog a time line with set answers. By default it plays frames 60 to 120 at 60 fps,
// which is 1 s to 2 s. `shown` keeps the last frame and hundredths the dialog signalled, and stays
// {-1, -1} until a signal arrives.
class FakeTimeLine : public PlaybackControls
{
public:
    float currentSpeed() const override { return 1; }
    float currentFps() const override { return fps; }
    float playRangeStart() const override { return first; }
    float playRangeEnd() const override { return last; }
    bool isLoopPlay() const override { return false; }

    float fps = 60, first = 60, last = 120;
    std::pair<int, int> shown{-1, -1};
};

// The dialog asks for its take through a callback that reads `current`, so a test selects a take
// by setting that pointer, even after the dialog is built. Left null, it means that no take is
// selected.
class ExportDialog : public SwingingActorTest<>
{
protected:
    void SetUp() override
    {
        // The base builds the actor and the take. A failed ASSERT there only leaves the base's own
        // function, so the check below has to stop this one too.
        SwingingActorTest::SetUp();
        if (HasFatalFailure())
            return;
        // The prompter is reached through current() and can outlive a test, so answers and prompts
        // left by an earlier one are dropped before the dialog is used.
        RecordingPrompter::current().prompts.clear();
        RecordingPrompter::current().paths.clear();
        // The slot writes to timeLine, which is declared before the dialog and so is still alive
        // whenever the dialog emits.
        QObject::connect(&dialog, &ExportFileDialog::showExportFrame, [this](int frame, int hundredths) {
            timeLine.shown = {frame, hundredths};
        });
        dialog.show();
    }

    template <typename T>
    T *child(const char *name)
    {
        // The lookup goes by object name, so the strings must match the form's spelling exactly,
        // "cancleBtn" included. A wrong name or type gives null, which most callers dereference at
        // once.
        return dialog.findChild<T *>(name);
    }

    void chooseFolder(const QString &answer)
    {
        // The answer has to be queued before the click, because the folder prompt is answered
        // while the click is handled. The prompt is also recorded, so tests that count later
        // prompts clear the list after this call.
        RecordingPrompter::current().paths = QStringList{answer};
        child<QPushButton>("selectDirectoryBtn")->click();
    }

    // Types `name` over what the name field holds, as the user does, and starts the export.
    void typeNameAndExport(const QString &name)
    {
        QLineEdit *field = child<QLineEdit>("newNameEdit");
        field->setFocus();
        // Selecting everything first makes the first typed key replace the old name. Real key
        // events pass through the field's validator, which setText would bypass.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
        QTest::mouseClick(child<QPushButton>("exportBtn"), Qt::LeftButton);
    }

    QStringList filesUnder(const QString &folder) const
    {
        QStringList files;
        // Hidden files and subfolders are included so that a leftover working file or a file
        // written to the wrong folder shows up. The iterator promises no order, so compare the
        // result directly only when at most one file is expected.
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << QDir(folder).relativeFilePath(it.next());
        return files;
    }

    int framesOf(const QString &file)
    {
        bvhcheck::File bvh;
        std::string error;
        // A file that can't be read marks the test as failed but doesn't stop it; the count is
        // then whatever the reader left in `bvh`.
        EXPECT_TRUE(bvhcheck::read(readFile(file), bvh, error)) << error;
        return bvh.frameCount;
    }

    QTemporaryDir dir;
    ReplayedTake *current = nullptr;
    // The dialog is given pointers to exporter and timeLine. Members are destroyed in reverse
    // order, so both must stay declared above it.
    exportData exporter;
    FakeTimeLine timeLine;
    ExportFileDialog dialog{&exporter, &timeLine, [this] { return current; }};
};

TEST_F(ExportDialog, OffersTheRatesAndOnlyTheFormatsThatAreWritten)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出文件"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QStringList types, rates;
    for (int i = 0; i < child<QComboBox>("typeBox")->count(); ++i)
        types << child<QComboBox>("typeBox")->itemText(i);
    // Items are collected by index, so the comparison below checks their order as well as their
    // text. Another test relies on index 2 being the ascii FBX format.
    for (int i = 0; i < child<QComboBox>("rateBox")->count(); ++i)
        rates << child<QComboBox>("rateBox")->itemText(i);
    EXPECT_EQ(types, QStringList({"Biovision BVH (*.bvh)", "FBX binary (*.fbx)", "FBX ascii (*.fbx)"}));
    EXPECT_EQ(rates, QStringList({"24", "30", "60", "96", "120"}));
    EXPECT_EQ(child<QComboBox>("rateBox")->currentText(), "24");
    EXPECT_EQ(child<QComboBox>("typeBox")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>("directoryEdit")->text(), "ExportAnimation/");
    EXPECT_FALSE(child<QLineEdit>("directoryEdit")->isEnabled());
    EXPECT_EQ(child<QPushButton>("exportBtn")->text(), QStringLiteral("导  出"));
    EXPECT_EQ(child<QPushButton>("cancleBtn")->text(), QStringLiteral("取  消"));
}

TEST_F(ExportDialog, NameTakesLettersUnderscoresAndDigitsOnly)
{
    const QValidator *validator = child<QLineEdit>("newNameEdit")->validator();
    // Stops here on a missing validator, since the loop below dereferences it.
    ASSERT_NE(validator, nullptr);
    const struct
    {
        QString text;
        bool accepted;
    } cases[] = {{"take_01", true}, {"Take__2b", true}, {"", true},
                 {"a b", false},    {"a-b", false},     {"a.b", false},
                 {"取名", false},   {"../x", false},    {QString(60, 'a') + "!", false}};
    // The last case is 60 letters and then a character that isn't allowed. A pattern with nested
    // repeats could try an exponential number of ways to split the letters before it gives up, and
    // the time limit catches that.
    for (const auto &c : cases) {
        // validate() takes its text by non-const reference and may change it, so each case works
        // on a copy.
        QString text = c.text;
        int position = 0;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(validator->validate(text, position) == QValidator::Acceptable, c.accepted) << text.toStdString();
        EXPECT_LT(clock.elapsed(), 1000) << text.toStdString();
    }
}

// The dock fills the field with the take's name, whose brackets break the field's rule, after
// which the field lets any typing through: the name is judged again when the export starts.
TEST_F(ExportDialog, TypedNameLeavingTheFolderIsRefused)
{
    current = replayed.get();
    // The folder lies two levels down, so "../../h-escape4" would land in dir itself, where
    // filesUnder(dir.path()) still sees it.
    const QString folder = QDir(dir.path()).filePath("a/b");
    ASSERT_TRUE(QDir().mkpath(folder));
    chooseFolder(folder);
    dialog.setTakeName("20261218_092345_Actor1(Live)");
    const struct
    {
        QString typed;
        QString refusal;
    } cases[] = {{"../../h-escape4", QStringLiteral("文件名不能包含路径分隔符（/ 或 \\）")},
                 {"..", QStringLiteral("文件名不能包含“..”")},
                 {".h-hidden", QStringLiteral("文件名不能以“.”或“-”开头")},
                 {"-h-option", QStringLiteral("文件名不能以“.”或“-”开头")}};
    for (const auto &c : cases) {
        RecordingPrompter::current().prompts.clear();
        typeNameAndExport(c.typed);
        // If the filter had dropped a character, the export would be judging a different name and
        // the refusal below would prove nothing.
        ASSERT_EQ(child<QLineEdit>("newNameEdit")->text(), c.typed) << "the field's filter let it through";
        ASSERT_EQ(RecordingPrompter::current().prompts.size(), 1) << c.typed.toStdString();
        EXPECT_EQ(RecordingPrompter::current().prompts[0].text, c.refusal) << c.typed.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(child<QPushButton>("exportBtn")->isEnabled());
        // The search starts at the temporary root rather than at a/b, so it covers the chosen
        // folder and both levels above it.
        EXPECT_EQ(filesUnder(dir.path()), QStringList()) << c.typed.toStdString();
    }

    // A valid name typed after four refusals must still export, which shows that a refusal leaves
    // the dialog usable.
    typeNameAndExport("walk_2");
    EXPECT_EQ(filesUnder(dir.path()), QStringList({"a/b/walk_2.bvh"}));
}

// The longest name whose file the folder can hold: nothing the export adds on the way may make
// it longer.
TEST_F(ExportDialog, LongestNameThatFitsIsExported)
{
    current = replayed.get();
    chooseFolder(dir.path());
    // Drops the folder prompt, so that the empty list expected below speaks for the export alone.
    RecordingPrompter::current().prompts.clear();
    dialog.setTakeName("take");
    const QString name(251, QLatin1Char('n')); // 255 bytes with ".bvh"
    typeNameAndExport(name);
    EXPECT_TRUE(RecordingPrompter::current().prompts.isEmpty())
        << RecordingPrompter::current().prompts.value(0).text.toStdString();
    // The exact list also shows that no working file stays behind next to the result.
    EXPECT_EQ(filesUnder(dir.path()), QStringList({name + ".bvh"}));
}

TEST_F(ExportDialog, ChosenFolderIsUsedAndACancelledChoiceKeepsTheFolder)
{
    chooseFolder(dir.path());
    // The dialog adds the closing slash; the prompter's answer has none.
    EXPECT_EQ(child<QLineEdit>("directoryEdit")->text(), dir.path() + "/");
    ASSERT_EQ(RecordingPrompter::current().prompts.size(), 1);
    EXPECT_EQ(RecordingPrompter::current().prompts[0].title, QStringLiteral("选择保存目录"));
    // A null string is what Qt's folder dialog returns when the user cancels.
    chooseFolder(QString());
    EXPECT_EQ(child<QLineEdit>("directoryEdit")->text(), dir.path() + "/");

    // The field only shows the folder. Exporting after the cancelled choice proves that files
    // really go there.
    current = replayed.get();
    dialog.setTakeName("take");
    child<QPushButton>("exportBtn")->click();
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath("take.bvh")));
}

TEST_F(ExportDialog, WholeTakeOnceThenTheTimeLineRange)
{
    current = replayed.get();
    chooseFolder(dir.path());
    dialog.setTakeName("whole");
    dialog.setTakeDuration(2.0);
    // The flag holds for one export. It is expected to be off again after the click, so the second
    // export takes its range from the time line.
    dialog.setWholeTake(true);
    child<QPushButton>("exportBtn")->click();
    EXPECT_FALSE(dialog.wholeTake());
    // The last position signalled is the start of the exported range, here frame 0 with 0
    // hundredths.
    EXPECT_EQ(timeLine.shown, std::make_pair(0, 0));
    EXPECT_EQ(framesOf(QDir(dir.path()).filePath("whole.bvh")), 49); // 0 to 2 s at 24 fps, both ends

    // The finished export closed the dialog, so it is opened again for the second one.
    dialog.show();
    dialog.setTakeName("range");
    timeLine.first = 61.5f; // frames 61.5 to 120 of 60: 1.025 s to 2 s
    child<QPushButton>("exportBtn")->click();
    // Start frame 61.5 is split into the whole frame 61 and 50 hundredths.
    EXPECT_EQ(timeLine.shown, std::make_pair(61, 50));
    // The range lasts 0.975 s, or 23.4 steps of 1/24 s. Since it isn't a whole number of steps,
    // the expected count comes from the sampler's own rule.
    EXPECT_EQ(framesOf(QDir(dir.path()).filePath("range.bvh")),
              ExportSampler::sampleCount(61.5 / 60, 2.0, 1.0 / 24) + 1);
}

TEST_F(ExportDialog, FinishedExportClosesTheDialog)
{
    current = replayed.get();
    chooseFolder(dir.path());
    dialog.setTakeName("closes");
    child<QComboBox>("typeBox")->setCurrentIndex(2);
    // The checks follow the click directly, so the export has to be finished by the time click()
    // returns.
    child<QPushButton>("exportBtn")->click();
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath("closes.fbx")));
    EXPECT_FALSE(dialog.isVisible());
    // The bar and the button are back in their starting state, ready for the next time the dialog
    // is shown.
    EXPECT_EQ(child<QProgressBar>("progressBar")->value(), 0);
    EXPECT_TRUE(child<QPushButton>("exportBtn")->isEnabled());
}

TEST_F(ExportDialog, EmptyNameDoesNothing)
{
    current = replayed.get();
    chooseFolder(dir.path());
    // Without this the folder prompt would still be in the list and the check for silence would
    // fail.
    RecordingPrompter::current().prompts.clear();
    dialog.setTakeName("");
    child<QPushButton>("exportBtn")->click();
    EXPECT_TRUE(RecordingPrompter::current().prompts.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(child<QPushButton>("exportBtn")->isEnabled());
}

TEST_F(ExportDialog, FailureIsShownAndTheDialogStaysOpen)
{
    // `current` is left null in this test, and that is what makes the export fail to start.
    chooseFolder(dir.path());
    RecordingPrompter::current().prompts.clear();
    dialog.setTakeName("nothing");
    child<QPushButton>("exportBtn")->click(); // no take is selected for replay
    ASSERT_EQ(RecordingPrompter::current().prompts.size(), 1);
    EXPECT_EQ(RecordingPrompter::current().prompts[0].kind, "information");
    EXPECT_EQ(RecordingPrompter::current().prompts[0].text, QStringLiteral("导出未能开始：没有选中的回放动画"));
    EXPECT_TRUE(dialog.isVisible());
    // A failed start must leave no progress on the bar and the button enabled, so the user can
    // select a take and try again.
    EXPECT_EQ(child<QProgressBar>("progressBar")->value(), 0);
    EXPECT_TRUE(child<QPushButton>("exportBtn")->isEnabled());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportDialog, CancelWithoutAnExportKeepsTheEarlierFile)
{
    chooseFolder(dir.path());
    // The earlier file has the very name and folder that this dialog would export to, so a cancel
    // that cleaned up its target without a running export would delete it.
    writeFile(QDir(dir.path()).filePath("kept.bvh"), "an earlier export");
    dialog.setTakeName("kept");
    child<QPushButton>("cancleBtn")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(readFile(QDir(dir.path()).filePath("kept.bvh")), "an earlier export");
    EXPECT_TRUE(child<QPushButton>("exportBtn")->isEnabled());
}

} // namespace
