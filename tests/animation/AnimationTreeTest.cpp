/*
 * Sends hand-built drag and drop events to the viewport of an AnimationTree and checks which files
 * reach the ExportAnimation folder. Each test creates the tree and a spy on listUpdate first, then
 * delivers the enter event before the drop, the order of a real drag. The folder's content shows
 * what was copied, and the signal count shows whether the tree announced a change.
 */
#include "FileDockFixture.h"

#include "animation/AnimationTree.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

namespace {

using Drops = FileDockFixture;

TEST_F(Drops, CopiesTakesOfEitherCaseWithoutReplacingAnything)
{
    const QString upper = writeFile("outside/upper.RAW", "upper");
    const QString lower = writeFile("outside/lower.raw", "lower");
    const QString notes = writeFile("outside/notes.txt", "notes");
    const QString clash = writeFile("outside/clash.RAW", "dropped");
    // Same name as a dropped file but other bytes, so an overwrite would read back as "dropped"
    // instead of "recorded".
    writeFile("ExportAnimation/clash.RAW", "recorded");
    AnimationTree tree;
    QSignalSpy updates(&tree, &AnimationTree::listUpdate);

    QMimeData data;
    // Two of the six may be copied; the rest are a text file, a taken name, a path never written
    // and a web address.
    data.setUrls({QUrl::fromLocalFile(upper), QUrl::fromLocalFile(lower), QUrl::fromLocalFile(notes),
                  QUrl::fromLocalFile(clash), QUrl::fromLocalFile(work.filePath("outside/gone.RAW")),
                  QUrl("https://example.org/remote.RAW")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);

    EXPECT_EQ(takesamples::fileBytes(work.filePath("ExportAnimation/upper.RAW")), "upper");
    EXPECT_EQ(takesamples::fileBytes(work.filePath("ExportAnimation/lower.raw")), "lower");
    EXPECT_EQ(takesamples::fileBytes(work.filePath("ExportAnimation/clash.RAW")), "recorded");
    EXPECT_EQ(QDir(work.filePath("ExportAnimation")).entryList(QDir::Files),
              (QStringList{"clash.RAW", "lower.raw", "upper.RAW"}));
    // One signal covers the whole drop, though two files were copied.
    EXPECT_EQ(updates.size(), 1);
}

TEST_F(Drops, DataWithoutFilesIsRefused)
{
    AnimationTree tree;
    QSignalSpy updates(&tree, &AnimationTree::listUpdate);
    QMimeData data;
    data.setText("upper.RAW");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_EQ(updates.size(), 0);
}

} // namespace
