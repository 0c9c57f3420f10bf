/*
 * Drives ReplacingFile against a real temporary folder and judges it by what the folder then
 * holds: the bytes under the target name and the list of file names. A test writes in pieces
 * through write, then commits, abandons the file or runs into a failure. Until a commit the target
 * keeps its old bytes; after it the target has the new ones and no temporary name is left. The
 * last test plants leftover names itself and checks which of them removeAbandoned takes.
 */
#include "EndedProcess.h"

#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// gtest builds a new fixture for each test, so each one starts with an empty folder, which
// QTemporaryDir deletes at the end.
class ReplacingFileTest : public ::testing::Test
{
protected:
    std::string path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // A file that cannot be opened reads as "<missing>", so it is told apart from an empty one.
    static QByteArray contents(const std::string &file)
    {
        QFile in(QString::fromStdString(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // The QFile closes as it leaves the scope, which flushes the bytes before the caller goes on.
    static void put(const std::string &file, const QByteArray &bytes)
    {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Hidden names are listed because the temporary files begin with a dot and would go unnoticed
    // otherwise. Folders are left out, while a link to a file counts as a file.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

TEST_F(ReplacingFileTest, CommitPutsTheWholeFileInPlaceOfTheOld)
{
    const std::string target = path("take.fbx");
    put(target, "old contents");
    {
        // The inner scope destroys the writer before the folder is listed, so the check for
        // leftovers covers the destructor too.
        ReplacingFile file(target);
        ASSERT_TRUE(file.write("new ", 4));
        ASSERT_TRUE(file.write("contents", 8));
        EXPECT_EQ(contents(target), "old contents") << "nothing changes before the commit";
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(contents(target), "new contents");
    EXPECT_EQ(entries(), QStringList{"take.fbx"}) << "no temporary file is left";
}

// A name as long as the folder allows is written; one byte more is refused with the reason.
TEST_F(ReplacingFileTest, LongestNameTheFolderTakesIsWritten)
{
    // The limit comes from the file system and counts bytes. With a limit of 255 the name is 251
    // times 'n' plus the four bytes of ".bvh", and tooLong below has 256.
    const long longest = ::pathconf(dir.path().toLocal8Bit().constData(), _PC_NAME_MAX);
    ASSERT_GT(longest, 20);
    const std::string fits = std::string(std::size_t(longest) - 4, 'n') + ".bvh";
    {
        ReplacingFile file(path(fits.c_str()));
        ASSERT_TRUE(file.write("HIERARCHY", 9)) << file.error();
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(entries(), QStringList{QString::fromStdString(fits)});

    const std::string tooLong = "n" + fits;
    ReplacingFile file(path(tooLong.c_str()));
    EXPECT_FALSE(file.write("HIERARCHY", 9)) << "refused before anything is written";
    EXPECT_FALSE(file.commit());
    // This is the C library's untranslated message for ENAMETOOLONG.
    EXPECT_NE(file.error().find("File name too long"), std::string::npos) << file.error();
    EXPECT_EQ(entries(), QStringList{QString::fromStdString(fits)});
}

// Long files go to the disk in runs while they are written; the old file stays until the commit.
TEST_F(ReplacingFileTest, LongFileWrittenInPiecesComesOutWhole)
{
    const std::string target = path("take.TRE");
    put(target, "old contents");
    QByteArray expected;
    {
        ReplacingFile file(target);
        for (int chunk = 0; chunk < 20; ++chunk) {
            // Piece n is 1 MiB plus n bytes of a single letter: 1048576 times 'a', 1048577 times
            // 'b', up to 1048595 times 't'. The uneven sizes keep the pieces off round boundaries,
            // and the changing letter shows a lost, repeated or swapped piece.
            const QByteArray bytes((1 << 20) + chunk, char('a' + chunk));
            ASSERT_TRUE(file.write(bytes.constData(), std::size_t(bytes.size())));
            expected += bytes;
        }
        EXPECT_EQ(contents(target), "old contents");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print some 20 MB on a mismatch.
    EXPECT_TRUE(contents(target) == expected);
    EXPECT_EQ(entries(), QStringList{"take.TRE"});
}

// A writer that never waits for the disk has it flush on a second thread while it writes, and
// keeps the committed file open: that reads what was written even after another file replaced it.
TEST_F(ReplacingFileTest, FlushedWhileWrittenAndKeptOpenAfterTheCommit)
{
    const std::string target = path("take.TRE");
    QByteArray expected;
    int kept = -1;
    {
        ReplacingFile file(target);
        std::atomic<bool> writing{true};
        std::atomic<int> failedFlushes{0};
        // Flushes without a pause for as long as the writing lasts, so that flushWritten and write
        // overlap on the same object. Failures are counted here and checked on the test's own
        // thread.
        std::thread flusher([&] {
            while (writing)
                failedFlushes += file.flushWritten() ? 0 : 1;
        });
        for (int chunk = 0; chunk < 12; ++chunk) {
            const QByteArray bytes((1 << 20) + chunk, char('a' + chunk));
            ASSERT_TRUE(file.write(bytes.constData(), std::size_t(bytes.size())));
            expected += bytes;
        }
        writing = false;
        // The count of failed flushes is final only after the join, and no flush may still be
        // running when the commit begins.
        flusher.join();
        EXPECT_EQ(failedFlushes, 0);
        ASSERT_TRUE(file.commitKeepingOpen(kept)) << file.error();
    }
    EXPECT_TRUE(contents(target) == expected);

    // The second commit gives the name to a new file. The first file has no name any more but
    // lives on as long as `kept` is open.
    ReplacingFile other(target);
    ASSERT_TRUE(other.write("other contents", 14));
    ASSERT_TRUE(other.commit()) << other.error();
    EXPECT_EQ(contents(target), "other contents");
    // One byte more than expected, so that a file that is too long shows in the count pread
    // returns. The spare byte is cut off again before the comparison.
    QByteArray read(expected.size() + 1, '\0');
    EXPECT_EQ(::pread(kept, read.data(), std::size_t(read.size()), 0), expected.size());
    read.chop(1);
    EXPECT_TRUE(read == expected);
    ::close(kept);
    EXPECT_EQ(entries(), QStringList{"take.TRE"});
}

// Leaving the scope without a commit is what abandons the file; the destructor has to clear the
// temporary one away.
TEST_F(ReplacingFileTest, AbandonedFileLeavesTheOldOneAndNoTemporary)
{
    const std::string target = path("take.fbx");
    put(target, "old contents");
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(contents(target), "old contents");
    EXPECT_EQ(entries(), QStringList{"take.fbx"});
}

TEST_F(ReplacingFileTest, FailuresAreReportedAndChangeNothing)
{
    // A folder that does not exist: nothing can be written.
    ReplacingFile nowhere(path("missing/take.fbx"));
    // A failed write is remembered: the commit after it fails as well, and the error names the
    // target.
    EXPECT_FALSE(nowhere.write("x", 1));
    EXPECT_FALSE(nowhere.commit());
    EXPECT_NE(nowhere.error().find("missing/take.fbx"), std::string::npos) << nowhere.error();

    // A folder in the way of the file: the rename fails and the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("take.fbx")));
    ReplacingFile blocked(path("take.fbx"));
    // The write succeeds because the bytes go to a temporary file; the folder is in the way only
    // at the rename.
    ASSERT_TRUE(blocked.write("x", 1));
    EXPECT_FALSE(blocked.commit());
    EXPECT_FALSE(blocked.error().empty());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("take.fbx"))).isDir());
    // The folder itself is not listed by entries. `blocked` is still alive here, so the failed
    // commit removed the file, not the destructor.
    EXPECT_TRUE(entries().isEmpty()) << "the temporary file is removed";
}

// Only our own temporary files of processes that no longer run are removed at start; anything
// else that merely looks like one stays.
TEST_F(ReplacingFileTest, RemovesOnlyTheTemporaryFilesOfEndedProcesses)
{
    const std::string ended = endedProcessNumber();
    // The parent stands for a process that is running and is not this one.
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const QStringList abandoned = {
        QString::fromStdString(".tmp-" + ended + "-0"), QString::fromStdString(".tmp-" + ended + "-17"),
        // named by earlier versions
        QString::fromStdString("take.TRE.tmp-" + ended + "-0"), QString::fromStdString("cut.bvh.tmp-" + ended + "-17")};
    // Apart from the live processes and the two plain names, each entry breaks the pattern in one
    // place: text after the counter, a counter that is empty, not a number or missing, a leading
    // zero in either number, or a process number beyond 32 bits.
    const QStringList kept = {
        QString::fromStdString("take.TRE.tmp-" + running + "-0"), // its writer still runs
        QString::fromStdString("take.TRE.tmp-" + own + "-3"),     // this process's own
        QString::fromStdString(".tmp-" + running + "-1"),
        QString::fromStdString(".tmp-" + ended + "-0.bak"),
        QString::fromStdString("take.TRE.tmp-" + ended + "-"),
        QString::fromStdString("take.TRE.tmp-" + ended + "-x"),
        QString::fromStdString("take.TRE.tmp-" + ended + "-01"),
        QString::fromStdString("take.TRE.tmp-0" + ended + "-0"),
        QString::fromStdString("take.TRE.tmp-" + ended),
        QString::fromStdString("take.TRE.tmp-" + ended + "-0.bak"),
        QString::fromStdString("take.TRE.tmp-99999999999-0"), // no process number
        QStringLiteral("take.TRE"),
        QStringLiteral("notes.tmp"),
    };
    for (const QString &name : abandoned + kept)
        put(path(name.toUtf8().constData()), "bytes");
    // A folder and a link of that pattern are not files we wrote; the link's target stays.
    const std::string folder = "old.tmp-" + ended + "-1";
    const std::string link = "link.tmp-" + ended + "-2";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromStdString(folder)));
    ASSERT_EQ(::symlink(path("take.TRE").c_str(), path(link.c_str()).c_str()), 0);

    std::vector<std::string> removed = ReplacingFile::removeAbandoned(dir.path().toStdString());
    // The names are compared as a set: the order in which a folder is read is not fixed.
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const QString &name : abandoned)
        expected.push_back(name.toStdString());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    // The link leads to an existing file, so entries lists it; the folder is not listed and is
    // checked on its own below.
    QStringList left = kept + QStringList{QString::fromStdString(link)};
    left.sort();
    EXPECT_EQ(entries(), left);
    EXPECT_TRUE(QDir(dir.filePath(QString::fromStdString(folder))).exists());
    EXPECT_EQ(contents(path("take.TRE")), "bytes");

    // A folder that does not exist gives an empty result, not a failure.
    EXPECT_TRUE(ReplacingFile::removeAbandoned(path("missing")).empty());
}

} // namespace
