/*
 * Checks writing a take to disk: refusing to overwrite, flushing, and stopping when a write fails.
 * A take is created with its header, given its solver state and then frames, and the result is
 * read back through Take or as raw bytes. The failure tests lower the file size limit and must
 * restore it, since it holds for the whole process and would break later writes.
 */
#include "TakeSamples.h"

#include "animation/RawTakeFile.h"
#include "animation/Take.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

using namespace takesamples;

class RawTakeFileTest : public ::testing::Test
{
protected:
    std::string path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    std::unique_ptr<RawTakeFile> create(const std::string &file)
    {
        std::string error;
        bool exists = false;
        std::unique_ptr<RawTakeFile> take = RawTakeFile::create(file, takesamples::header(), error, exists);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(take) << error;
        return take;
    }

    QTemporaryDir dir;
};

TEST_F(RawTakeFileTest, NeverReplacesAFile)
{
    const std::string file = path("take.RAW");
    ASSERT_TRUE(writeFile(QString::fromStdString(file), "precious", 8));
    std::string error;
    bool exists = false;
    EXPECT_FALSE(RawTakeFile::create(file, takesamples::header(), error, exists));
    // The flag tells a file already in place from other failures; the next call, into a missing
    // folder, must set it back to false.
    EXPECT_TRUE(exists);
    EXPECT_EQ(fileBytes(QString::fromStdString(file)), QByteArray("precious"));

    EXPECT_FALSE(RawTakeFile::create(path("no/such/folder.RAW"), takesamples::header(), error, exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(error.empty());
}

// Frames wait in memory until flushed; flushed frames are on disk for any reader at once.
TEST_F(RawTakeFileTest, FlushedFramesAreOnDiskBeforeTheTakeEnds)
{
    const std::string file = path("take.RAW");
    std::unique_ptr<RawTakeFile> take = create(file);
    ASSERT_TRUE(take->writeSolverState(state(512, 22)));
    Take read;
    takeio::ReadError error;
    ASSERT_TRUE(read.readRecording(file, error)) << "readable from its state block on: " << error.message;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(take->appendFrame(frame(i, 0.01 * i)));
    ASSERT_TRUE(take->flush());
    ASSERT_TRUE(read.readRecording(file, error));
    EXPECT_EQ(read.recordedFrames().size(), 5u);
    // No duration tail has been written yet, so the answer is the time of the last flushed frame,
    // 4 * 0.01.
    EXPECT_EQ(rawtake::readDuration(file), 0.04);
    take.reset(); // dropped without finishing: what was flushed stays
    EXPECT_EQ(rawtake::readDuration(file), 0.04);
}

// The file size limit stands for a full disk: write() fails part-way.
class FileSizeLimit : public RawTakeFileTest
{
protected:
    void limit(rlim_t bytes)
    {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process; once ignored, write() fails with EFBIG instead.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit drops, so raising it again needs no privilege.
        limited.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        limiting = true;
    }

    void TearDown() override
    {
        if (limiting) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        }
    }

    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
    bool limiting = false;
};

// A failed write stops the take with the reason; it keeps every whole frame record that reached
// the disk and ends, room allowing, with the time of the last one.
TEST_F(FileSizeLimit, FailedWriteKeepsTheFramesOnDisk)
{
    // The state block holds two 4-byte counts, 512 floats and 22 flag bytes.
    const std::size_t framesStart = rawtake::stateOffset + 8 + 4 * 512 + 22;
    struct Case
    {
        std::size_t limit;
        std::size_t framesKept;
        bool durationWritten;
    };
    // A frame record takes 426 bytes. The first limit leaves 100 bytes after seven records, enough
    // for the 8-byte duration once the partial eighth is cut; the second leaves 4 bytes and the
    // third none.
    const Case cases[] = {
        {framesStart + 7 * 426 + 100, 7, true}, // a partial record is cut off, the duration fits
        {framesStart + 7 * 426 + 4, 7, false},  // no room for the duration: read from the frames
        {framesStart + 7 * 426, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        const std::string file = path(("limited" + std::to_string(c.limit) + ".RAW").c_str());
        limit(c.limit);
        std::unique_ptr<RawTakeFile> take = create(file);
        ASSERT_TRUE(take->writeSolverState(state(512, 22)));
        bool written = true;
        // Twenty records, 8520 bytes, exceed each limit; the failure may surface in an append or
        // only in the flush.
        for (int i = 0; i < 20 && written; ++i)
            written = take->appendFrame(frame(i, 0.01 * i));
        written = written && take->flush();
        ASSERT_FALSE(written);
        EXPECT_NE(take->error().find("File too large"), std::string::npos) << take->error();
        // Runs while the limit still holds, so that writing the duration meets the full disk too.
        take->abandon();
        // Restores the limit before the next case; otherwise limit() would save the lowered one as
        // the original. Clearing the flag keeps the final TearDown from repeating this.
        TearDown();
        limiting = false;

        EXPECT_EQ(take->frameCount(), c.framesKept);
        EXPECT_DOUBLE_EQ(take->lastFrameTime(), 0.01 * double(c.framesKept - 1));
        const QByteArray bytes = fileBytes(QString::fromStdString(file));
        EXPECT_EQ(std::size_t(bytes.size()), framesStart + c.framesKept * 426 + (c.durationWritten ? 8 : 0));
        Take read;
        takeio::ReadError error;
        ASSERT_TRUE(read.readRecording(file, error)) << error.message;
        EXPECT_EQ(read.recordedFrames().size(), c.framesKept);
        // Seven frames end at 0.06 s, whether that comes from the tail or from the last frame.
        EXPECT_EQ(rawtake::readDuration(file), rawtake::roundDuration(0.01 * double(c.framesKept - 1)));
    }
}

TEST_F(FileSizeLimit, TakeWhoseHeaderCannotBeWrittenLeavesNoFile)
{
    // Less than the header, which takes 17276 bytes.
    limit(1000);
    std::string error;
    bool exists = false;
    EXPECT_FALSE(RawTakeFile::create(path("take.RAW"), takesamples::header(), error, exists));
    EXPECT_FALSE(exists);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("take.RAW"))));
}

} // namespace
