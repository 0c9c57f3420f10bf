/*
 * Drives the animation dock through its slots against take files in a work folder and checks the
 * rows, the play list, the files on disk and the signals sent. The dock scans the recording folder
 * when it is built, so tests write their takes first and then call open(); later files need a
 * refresh or an announcement. Slots such as open, add and delete act on the current row, which
 * makeCurrent sets. Questions and file dialogs are answered by a RecordingPrompter whose replies
 * are set before the slot runs, and signal spies count from the moment they are made.
 */
#include "FileDockFixture.h"

#include "animation/AnimationManagerDock.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationRecordToRaw.h"
#include "animation/AnimationTree.h"
#include "platform/FolderOpener.h"
#include "scene/MainView.h"
#include "scene/SceneAnimationManager.h"
#include "scene/ViewerWidget.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

namespace {

class FileDock : public FileDockFixture
{
protected:
    // An opener set by a test may refer to that test's local variables, so it is replaced by an
    // empty one before they could be used again.
    ~FileDock() override { FolderOpener::setOpener({}); }

    // Builds the dock on request and not in the fixture's set-up, so that its first scan finds the
    // files a test has written.
    AnimationManagerDock &open()
    {
        dock = std::make_unique<AnimationManagerDock>();
        return *dock;
    }

    // These lookups go by object name and give null when no child has that name, so the names are
    // part of what the tests rely on.
    AnimationTree *tree() const { return dock->findChild<AnimationTree *>("treeWidget"); }
    QLabel *notice() const { return dock->findChild<QLabel *>("animationNoticeLabel"); }
    QAction *action(const char *name) const { return dock->findChild<QAction *>(name); }

    // Column 1 and column 2 of every row, top to bottom.
    std::vector<std::pair<QString, QString>> rows() const
    {
        std::vector<std::pair<QString, QString>> shown;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            shown.emplace_back(tree()->topLevelItem(i)->text(1), tree()->topLevelItem(i)->text(2));
        return shown;
    }

    // Matches by full path, because takes in different folders can share a name. Returns null when
    // the take is not listed, which tests use to show its absence.
    QTreeWidgetItem *row(const QString &path) const
    {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (AnimationManagerDock::pathOf(tree()->topLevelItem(i)) == path)
                return tree()->topLevelItem(i);
        return nullptr;
    }

    // A failed ASSERT here ends this helper and not the test that called it; the test goes on with
    // the old current row and is reported as failed.
    void makeCurrent(const QString &path)
    {
        QTreeWidgetItem *item = row(path);
        ASSERT_TRUE(item) << path.toStdString();
        tree()->setCurrentItem(item);
    }

    // Compares the rendered 16-pixel images. The null check keeps an image that failed to load
    // from matching a row without an icon.
    static bool shows(QTreeWidgetItem *item, const char *image)
    {
        const QImage expected = QIcon(QStringLiteral("Resources/Images/") + image).pixmap(16).toImage();
        return !expected.isNull() && item->icon(0).pixmap(16).toImage() == expected;
    }

    std::unique_ptr<AnimationManagerDock> dock;
};

TEST_F(FileDock, ScanListsTakesOfMoreThanNothingUpToAnHour)
{
    writeTake("ExportAnimation/empty.RAW", 0.0, 0);
    writeTake("ExportAnimation/short.RAW", 12.346);
    writeTake("ExportAnimation/hour.RAW", 3600.0);
    writeTake("ExportAnimation/long.RAW", 3601.0);
    writeCrashedTake("ExportAnimation/crashed.RAW", 300);
    writeTake("ExportAnimation/day2/lower.raw", 1.5);
    writeFile("ExportAnimation/notes.txt", "not a take");
    writeFile("ExportAnimation/cut.RAW", "too short for a header");
    open();

    // The row order depends on creation times, which are not controlled here, so both lists are
    // compared sorted by name.
    std::vector<std::pair<QString, QString>> shown = rows();
    std::sort(shown.begin(), shown.end());
    // Exactly 3600 seconds is still listed and 3601 is not. Lengths are shown with two decimals,
    // 12.346 as 12.35. Subfolders are searched, and the lower-case extension is accepted with its
    // spelling kept in column 3.
    const std::vector<std::pair<QString, QString>> expected = {
        {"crashed", "2.99"}, {"hour", "3600.00"}, {"lower", "1.50"}, {"short", "12.35"}};
    EXPECT_EQ(shown, expected) << "the crashed take is listed with the time of its last whole frame";
    EXPECT_EQ(row(work.filePath("ExportAnimation/day2/lower.raw"))->text(3), "raw");
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(0));
}

// The dock works with what it is handed: the takes its recorder finishes are listed, and
// opening one switches the view it was handed to the takes.
TEST_F(FileDock, ListsTheRecordersTakesAndSwitchesItsViewToThem)
{
    AnimationRecordManage recorder;
    MainView view;
    dock =
        std::make_unique<AnimationManagerDock>(&recorder, view.viewerWidget->getSceneAnimationManager().get(), &view);
    const QString take = writeTake("ExportAnimation/20240101_120000_Actor1(Live).RAW", 2.5);
    ASSERT_EQ(row(take), nullptr) << "listed by the recorder, not by a scan";
    // Emitting the writer's signal stands in for the end of a real recording.
    emit recorder.writer()->sendAnimationName(take, 2.5);
    ASSERT_NE(row(take), nullptr);
    EXPECT_EQ(row(take)->text(2), "2.50");

    makeCurrent(take);
    ASSERT_EQ(view.replayMode, 0);
    dock->onOpenAnimation();
    EXPECT_EQ(view.replayMode, 1);
    EXPECT_EQ(dock->playList(), QStringList{take});
}

TEST_F(FileDock, MissingRecordingFolderLeavesTheTreeEmpty)
{
    // Removed before the dock is built, so its first scan meets a folder that does not exist.
    QDir(work.filePath("ExportAnimation")).removeRecursively();
    open();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    dock->onOpenAnimation(); // nothing current: nothing happens
    dock->onDeleteAnimat();
    // No prompt means that the delete stopped before asking for confirmation.
    EXPECT_TRUE(RecordingPrompter::current().prompts.isEmpty());
}

// The takes a scan leaves out are named beside the tree with the reason, one or several.
TEST_F(FileDock, ScanNamesTheTakesItLeavesOutAndWhy)
{
    writeTake("ExportAnimation/good.RAW", 2.0);
    const QString cut = writeTake("ExportAnimation/cut.RAW", 2.0);
    // Cuts the finished take down to 5000 bytes, so that its data ends early.
    QFile::resize(cut, 5000);
    open();
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(notice()->text(), QStringLiteral("1个文件未列出：文件不完整或为空"));
    EXPECT_EQ(notice()->toolTip(), QStringLiteral("cut.RAW：文件不完整或为空"));

    writeTake("ExportAnimation/long.RAW", 3601.0);
    writeTake("ExportAnimation/empty.RAW", 0.0, 0);
    dock->onRefreshList();
    // Three files but two reasons: cut.RAW and empty.RAW share one, which the notice names once.
    // The tooltip keeps an entry for each file.
    EXPECT_EQ(notice()->text(), QStringLiteral("3个文件未列出：文件不完整或为空、时长超过3600秒"));
    EXPECT_TRUE(notice()->toolTip().contains(QStringLiteral("cut.RAW：文件不完整或为空")));
    EXPECT_TRUE(notice()->toolTip().contains(QStringLiteral("empty.RAW：文件不完整或为空")));
    EXPECT_TRUE(notice()->toolTip().contains(QStringLiteral("long.RAW：时长超过3600秒")));
}

// A take the replay refuses never joins the play list, and the take that plays stays loaded,
// however it was asked for.
TEST_F(FileDock, RefusedTakeStaysOffThePlayListAndUnloadsNothing)
{
    const QString playing = writeTake("ExportAnimation/a.RAW", 1.0);
    const QString refused = writeTake("ExportAnimation/b.RAW", 2.0);
    const QString outside = writeTake("elsewhere/c.RAW", 3.0);
    open();
    // Plays the part of a replay that turns takes down. Sender and receiver share a thread, so the
    // refusal arrives while the dock is still inside the slot that asked for the load. The outside
    // take is compared through QFileInfo, which matches the file even if its path is spelt
    // differently.
    QObject::connect(dock.get(), &AnimationManagerDock::takeLoadRequested, dock.get(),
                     [this, refused, outside](bool, const QString &path) {
                         if (path == refused || QFileInfo(path) == QFileInfo(outside))
                             dock->onTakeRefused(path);
                     });
    makeCurrent(playing);
    dock->onOpenAnimation();
    ASSERT_EQ(dock->playList(), QStringList{playing});
    // Made after the first take was opened, so both counts start at 0 and have to stay there.
    // Opening a take that is accepted would raise them.
    QSignalSpy unloads(dock.get(), &AnimationManagerDock::takeUnloadRequested);
    QSignalSpy resets(dock.get(), &AnimationManagerDock::timeLineResetRequested);

    const std::pair<const char *, std::function<void()>> requests[] = {
        {"open", [&] { dock->onOpenAnimation(); }},
        {"double click", [&] { dock->onItemDoubleClicked(row(refused), 1); }},
        {"add to the play list", [&] { dock->onAddPlayList(); }},
    };
    for (const auto &[how, request] : requests) {
        // Set anew for each way of asking, since open and add work on the current row.
        makeCurrent(refused);
        request();
        EXPECT_EQ(dock->playList(), QStringList{playing}) << how;
        EXPECT_TRUE(shows(row(refused), "stop.png")) << how;
        EXPECT_TRUE(shows(row(playing), "play.png")) << how;
        EXPECT_EQ(unloads.size() + resets.size(), 0) << how;
        EXPECT_TRUE(action("_addplayListAction")->isEnabled()) << how << ": the refused take is not in the list";
    }

    // Opened from the menu, a refused take is not listed either.
    RecordingPrompter::current().paths = QStringList{outside};
    dock->onOpenAction();
    // The two rows are the scanned takes; the one from outside must not leave a third behind.
    EXPECT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(dock->playList(), QStringList{playing});
    EXPECT_EQ(unloads.size() + resets.size(), 0);
}

TEST_F(FileDock, NewestFirstAndTheCurrentTakeStaysCurrentAcrossARefresh)
{
    const QString older = writeTake("ExportAnimation/a_older.RAW", 2.0);
    // Not every file system keeps a birth time, so the modification time stands in where there is
    // none.
    const QString olderTime = QLocale::c().toString(
        QFileInfo(older).birthTime().isValid() ? QFileInfo(older).birthTime() : QFileInfo(older).lastModified(),
        "yyyy-MM-dd hh:mm:ss");
    // The rows are ordered by creation time to the second.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QLocale::c().toString(QDateTime::currentDateTime(), "yyyy-MM-dd hh:mm:ss") > olderTime; }, 5000));
    // The clock has now passed the second of the older take, so the two rows cannot tie. The texts
    // compared in the wait run from year to second with fixed widths and therefore sort like the
    // times.
    const QString newer = writeTake("ExportAnimation/b_newer.RAW", 3.0);
    open();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].first, "b_newer");
    EXPECT_EQ(rows()[1].first, "a_older");

    // The older take sits in the second row. Keeping it current shows that the refresh finds it
    // again by path and does not fall back to the first row.
    makeCurrent(older);
    dock->onRefreshList();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].first, "b_newer");
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->currentItem()), older);
}

TEST_F(FileDock, AnnouncedTakeIsListedWhateverItsLengthAndOnce)
{
    open();
    const QString take = writeTake("ExportAnimation/20260101_120000_Actor1(Live).RAW", 4000.0);
    // 4000 seconds is over the scan's limit, yet an announced take is listed. The second
    // announcement names the same file by its full path, so it must update the row to 4000.25 and
    // not add another.
    dock->onNewAnimation("./ExportAnimation/20260101_120000_Actor1(Live).RAW", 4000.0);
    dock->onNewAnimation(take, 4000.25);
    EXPECT_EQ(rows(), (std::vector<std::pair<QString, QString>>{{"20260101_120000_Actor1(Live)", "4000.25"}}));
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->topLevelItem(0)), take);
}

TEST_F(FileDock, PlayListHoldsAtMostFiveTakes)
{
    std::vector<QString> takes;
    // Six takes, one more than the play list may hold.
    for (int i = 0; i < 6; ++i)
        takes.push_back(writeTake(QString("ExportAnimation/take%1.RAW").arg(i), 1.0 + i));
    open();
    QSignalSpy loads(dock.get(), &AnimationManagerDock::takeLoadRequested);
    QSignalSpy exportStatus(dock.get(), &AnimationManagerDock::sendExportStatus);
    for (int i = 0; i < 5; ++i) {
        makeCurrent(takes[i]);
        dock->onAddPlayList();
        ASSERT_EQ(loads.size(), i + 1);
        // The first argument is true when the take joins those already loaded and false when it is
        // to play alone.
        EXPECT_EQ(loads.last(), (QVariantList{true, takes[i]})) << "loaded beside the others";
        EXPECT_TRUE(shows(row(takes[i]), "play.png"));
        EXPECT_EQ(exportStatus.last(), QVariantList{true});
        EXPECT_FALSE(action("_addplayListAction")->isEnabled());
        EXPECT_TRUE(action("_removeListAction")->isEnabled());
    }

    makeCurrent(takes[5]);
    // The export status follows the current row: it turns false on a take outside the play list,
    // though five others are loaded.
    EXPECT_EQ(exportStatus.last(), QVariantList{false});
    dock->onAddPlayList();
    EXPECT_EQ(notice()->text(), QStringLiteral("播放列表中最多含有5个文件"));
    EXPECT_EQ(notice()->styleSheet(), "QLabel#animationNoticeLabel {color: red;}");
    EXPECT_EQ(loads.size(), 5);
    // The sixth take changes neither the members of the list nor their order.
    EXPECT_EQ(dock->playList(), QStringList(takes.begin(), takes.begin() + 5));
    EXPECT_TRUE(shows(row(takes[5]), "stop.png"));

    makeCurrent(takes[0]);
    EXPECT_TRUE(notice()->text().isEmpty()) << "the notice goes with the next current row";
}

TEST_F(FileDock, OpeningATakePlaysItAlone)
{
    const QString a = writeTake("ExportAnimation/a.RAW", 1.0);
    const QString b = writeTake("ExportAnimation/b.RAW", 2.0);
    const QString c = writeTake("ExportAnimation/c.RAW", 3.0);
    open();
    for (const QString &take : {a, b}) {
        makeCurrent(take);
        dock->onAddPlayList();
    }
    QSignalSpy loads(dock.get(), &AnimationManagerDock::takeLoadRequested);
    QSignalSpy unloads(dock.get(), &AnimationManagerDock::takeUnloadRequested);
    QSignalSpy resets(dock.get(), &AnimationManagerDock::timeLineResetRequested);
    QSignalSpy exportStatus(dock.get(), &AnimationManagerDock::sendExportStatus);

    // With a and b loaded, opening c has to unload both, reset the time line once and load c
    // without the others.
    makeCurrent(c);
    dock->onOpenAnimation();
    EXPECT_EQ(dock->playList(), QStringList{c});
    EXPECT_EQ(unloads.size(), 2);
    EXPECT_EQ(loads.size(), 1);
    EXPECT_EQ(loads.last(), (QVariantList{false, c}));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(exportStatus.last(), QVariantList{true});
    EXPECT_TRUE(shows(row(c), "play.png"));
    EXPECT_TRUE(shows(row(a), "stop.png"));
    EXPECT_TRUE(shows(row(b), "stop.png"));
    // A take in the play list can be neither opened again nor deleted; removing it from the list
    // below makes opening possible again.
    EXPECT_FALSE(action("openAction")->isEnabled());
    EXPECT_FALSE(action("deleteAction")->isEnabled());
    EXPECT_TRUE(action("_exportData")->isEnabled());

    // Removing the last take of the play list resets the time line.
    dock->onRemoveFromList();
    EXPECT_TRUE(dock->playList().isEmpty());
    EXPECT_EQ(unloads.last(), QVariantList{c});
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(exportStatus.last(), QVariantList{false});
    EXPECT_TRUE(action("openAction")->isEnabled());
}

TEST_F(FileDock, DoubleClickSelectsALoadedTakeAndPlaysAnotherAlone)
{
    const QString a = writeTake("ExportAnimation/a.RAW", 1.0);
    const QString b = writeTake("ExportAnimation/b.RAW", 2.0);
    open();
    makeCurrent(a);
    dock->onAddPlayList();
    QSignalSpy loads(dock.get(), &AnimationManagerDock::takeLoadRequested);
    QSignalSpy selections(dock.get(), &AnimationManagerDock::takeSelected);
    QSignalSpy unloads(dock.get(), &AnimationManagerDock::takeUnloadRequested);

    // a is in the play list already, so the double click selects it and loads nothing.
    dock->onItemDoubleClicked(row(a), 1);
    EXPECT_EQ(selections.size(), 1);
    EXPECT_EQ(loads.size() + unloads.size(), 0);

    // b is not in the play list, so it takes the place of a: one unload, then a load on its own.
    dock->onItemDoubleClicked(row(b), 1);
    EXPECT_EQ(unloads.size(), 1);
    EXPECT_EQ(loads.last(), (QVariantList{false, b}));
    EXPECT_EQ(dock->playList(), QStringList{b});
}

// Two takes of one name in two folders: each delete removes the take of its own row.
class DeleteTake : public FileDock, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(DeleteTake, AsksThenRemovesExactlyTheTakeShownAndItsCache)
{
    const QString first = writeTake("ExportAnimation/day1/take.RAW", 1.0);
    const QString second = writeTake("ExportAnimation/day2/take.RAW", 2.0);
    for (const QString &take : {first, second})
        writeFile(cacheOf(take).mid(work.path().size() + 1), "cache");
    // The other take of the same name must survive with its cache, which a delete going by name
    // alone could get wrong.
    const QString doomed = QString(GetParam()) == "day1" ? first : second;
    const QString kept = doomed == first ? second : first;
    open();
    makeCurrent(doomed);
    RecordingPrompter &prompter = RecordingPrompter::current();

    // The first answer is No: the question is asked, but file and row have to stay. Yes follows
    // for the second call.
    prompter.answers = {QMessageBox::No};
    dock->onDeleteAnimat();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts.last().kind, "question");
    EXPECT_TRUE(prompter.prompts.last().text.contains("take.RAW"));
    EXPECT_TRUE(QFile::exists(doomed));
    EXPECT_EQ(tree()->topLevelItemCount(), 2);

    prompter.answers = {QMessageBox::Yes};
    dock->onDeleteAnimat();
    EXPECT_FALSE(QFile::exists(doomed));
    EXPECT_FALSE(QFile::exists(cacheOf(doomed)));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(cacheOf(kept)));
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->topLevelItem(0)), kept);
    // The remaining row becomes current, so further actions have a take to work on.
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(0));
}

INSTANTIATE_TEST_SUITE_P(EitherFolder, DeleteTake, ::testing::Values("day1", "day2"));

// The take and its cache change name in their own folder, whatever the folder is called.
class RenameTake : public FileDock, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(RenameTake, RenamesBothFilesInTheTakesFolder)
{
    const auto [relative, renamed] = GetParam();
    const QString take = writeTake(relative, 5.0);
    writeFile(cacheOf(take).mid(work.path().size() + 1), "cache");
    open();
    makeCurrent(take);
    QSignalSpy renames(dock.get(), &AnimationManagerDock::takeRenamed);

    // Prepared before the call, so the answer is ready when the slot asks for the new name.
    answerRename(renamed);
    dock->onRenameAnimation();
    // The old names also occur in the folder path. Replacing text in the whole path would turn
    // ExportAnimation/Export.RAW into renamedAnimation/renamed.RAW; the folder has to stay and the
    // file name alone change.
    const QString expected = QFileInfo(take).absolutePath() + "/" + renamed + ".RAW";
    EXPECT_TRUE(QFile::exists(expected)) << expected.toStdString();
    EXPECT_TRUE(QFile::exists(cacheOf(expected)));
    EXPECT_FALSE(QFile::exists(take));
    EXPECT_FALSE(QFile::exists(cacheOf(take)));
    ASSERT_EQ(renames.size(), 1);
    // The signal carries the old path and then the new one, so a listener can tell which take has
    // moved.
    EXPECT_EQ(renames.last(), (QVariantList{take, expected}));
    EXPECT_EQ(tree()->currentItem()->text(1), renamed);
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->currentItem()), expected);

    dock->onRefreshList();
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->currentItem()), expected) << "still current after a rescan";
}

INSTANTIATE_TEST_SUITE_P(Folders, RenameTake,
                         ::testing::Values(std::make_pair("ExportAnimation/Export.RAW", "renamed"),
                                           std::make_pair("ExportAnimation/n.RAW", "m"),
                                           std::make_pair("ExportAnimation/take/take.RAW", "take_2")));

TEST_F(FileDock, CancelledRenameChangesNothing)
{
    const QString take = writeTake("ExportAnimation/a.RAW", 5.0);
    open();
    QSignalSpy renames(dock.get(), &AnimationManagerDock::takeRenamed);
    // A null string stands for a cancelled dialog. The scan has already made the sole row current,
    // so makeCurrent is not needed.
    answerRename(QString());
    dock->onRenameAnimation();
    EXPECT_TRUE(QFile::exists(take));
    EXPECT_EQ(renames.size(), 0);
    EXPECT_EQ(tree()->currentItem()->text(1), "a");
}

TEST_F(FileDock, ExportDialogTogglesForTheTakeOfTheRow)
{
    // A take opened from elsewhere, and one of the same name in the recording folder.
    writeTake("ExportAnimation/Export.RAW", 1.0);
    const QString opened = writeTake("elsewhere/Export.RAW", 12.346);
    open();
    auto *dialog = new QDialog;
    // The dock becomes the dialog's parent, and Qt deletes children together with their parent, so
    // the plain new needs no matching delete.
    dock->setExportDialog(dialog);
    EXPECT_EQ(dialog->parent(), dock.get());
    QSignalSpy chosen(dock.get(), &AnimationManagerDock::exportTakeChosen);
    QSignalSpy whole(dock.get(), &AnimationManagerDock::wholeTakeExportRequested);

    RecordingPrompter::current().paths = QStringList{opened};
    dock->onOpenAction();
    // The opened take gets a row of its own beside its namesake and becomes current, so the export
    // below has to go by path to report the right one.
    ASSERT_EQ(AnimationManagerDock::pathOf(tree()->currentItem()), opened);
    EXPECT_EQ(tree()->topLevelItemCount(), 2);

    dock->onExportFile();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(chosen.size(), 1);
    // The length is the rounded one, 12.35 for a take of 12.346 seconds.
    EXPECT_EQ(chosen.last(), (QVariantList{opened, "Export", 12.35}));
    EXPECT_EQ(whole.size(), 0);

    // The dialog is visible, so this call hides it and reports no take. The call after it shows
    // the dialog again, which reports the take a second time.
    dock->onExportData();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(chosen.size(), 1);

    dock->onExportTimeFile();
    EXPECT_EQ(whole.size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(chosen.size(), 2);
}

TEST_F(FileDock, CancelledOpenChangesNothing)
{
    writeTake("ExportAnimation/a.RAW", 1.0);
    open();
    QSignalSpy loads(dock.get(), &AnimationManagerDock::takeLoadRequested);
    // No paths were prepared in this test, so the file dialog returns none, as if it had been
    // cancelled.
    dock->onOpenAction();
    ASSERT_EQ(RecordingPrompter::current().prompts.size(), 1);
    EXPECT_EQ(RecordingPrompter::current().prompts.last().title, QStringLiteral("选择要打开的文件"));
    EXPECT_EQ(loads.size(), 0);
    EXPECT_EQ(tree()->topLevelItemCount(), 1);
}

// The entries of the menu that `act` pops up (closed at once), none when it pops up none.
QStringList menuEntries(const std::function<void()> &act)
{
    QStringList offered;
    // A menu run modally has an event loop of its own and holds up act() until it closes. The
    // timer fires inside that loop, reads the entries and closes the menu. If no menu comes up,
    // act() returns without running events, the timer gets no turn and the list stays empty.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Stopped before the menu closes, so a further tick cannot add the entries twice.
            poll.stop();
            for (QAction *entry : menu->actions())
                offered << entry->text();
            menu->close();
        }
    });
    poll.start(1);
    act();
    return offered;
}

TEST_F(FileDock, ContextMenuActsOnTheRowUnderTheCursor)
{
    const QString a = writeTake("ExportAnimation/a.RAW", 1.0);
    const QString b = writeTake("ExportAnimation/b.RAW", 2.0);
    // The dock has to be shown for its rows to be laid out at real positions in the view.
    open().show();
    makeCurrent(a);

    // The click lands on b while a is current, so the menu has to follow the cursor and make b the
    // current row.
    const QPoint onB = tree()->visualItemRect(row(b)).center();
    EXPECT_EQ(menuEntries([&] { dock->onConnectionListMenu(onB); }),
              (QStringList{"打开", "删除文件", "重命名", "添加至播放队列", "从播放队列移除", "打开所在文件夹",
                           "导出时间轴范围内的数据", "刷新列表"}));
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->currentItem()), b);

    // Two rows do not reach the lower edge of the view, so this point hits no row: no menu may
    // appear and b stays current.
    const QPoint belowTheRows(5, tree()->viewport()->height() - 2);
    EXPECT_TRUE(menuEntries([&] { dock->onConnectionListMenu(belowTheRows); }).isEmpty());
    EXPECT_EQ(AnimationManagerDock::pathOf(tree()->currentItem()), b);
}

TEST_F(FileDock, OpenFolderShowsTheTakesOwnFolder)
{
    const QString take = writeTake("ExportAnimation/day2/a.RAW", 1.0);
    QStringList opened;
    // Records the requested folder instead of opening a window.
    FolderOpener::setOpener([&](const QString &folder) {
        opened << folder;
        return true;
    });
    open();
    // The scan made the only take current, so its folder is the one asked for: day2 and not the
    // recording folder above it.
    dock->onOpenFileFolder();
    EXPECT_EQ(opened, QStringList{QFileInfo(take).absolutePath()});
}

TEST_F(FileDock, DroppedTakesAppearAfterTheRescan)
{
    // Lies outside the recording folder, so the first scan does not list it and its row can come
    // from the drop alone.
    const QString dropped = writeTake("outside/dropped.raw", 7.0);
    open();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    // Item views receive drag events through their viewport, so both events go there. The enter
    // event precedes the drop as in a real drag.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    EXPECT_EQ(rows(), (std::vector<std::pair<QString, QString>>{{"dropped", "7.00"}}));
}

} // namespace
