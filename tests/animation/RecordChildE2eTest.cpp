#include "animation/RawTakeFormat.h"
#include "animation/Take.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

// The recording program (RecordChild.cpp) in a fresh working folder; its output line by line.
class RecordChild : public ::testing::Test
{
protected:
    void start(const QStringList &arguments)
    {
        child.setWorkingDirectory(folder.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(RECORD_CHILD), arguments);
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // Reads lines until one starts with `prefix` and returns the rest of it; none when the child
    // ends or 30 s pass first.
    std::optional<QString> waitFor(const QString &prefix)
    {
        for (int waited = 0; waited < 300;) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (child.state() == QProcess::NotRunning && !child.canReadLine())
                return std::nullopt;
            if (!child.waitForReadyRead(100))
                ++waited;
        }
        return std::nullopt;
    }

    std::string takePath(const QString &printed) const
    {
        return QFileInfo(folder.path(), printed).filePath().toStdString();
    }

    // The take read back, its frames in order; its duration, written or not, that of its last frame.
    static Take wholeTake(const std::string &path)
    {
        Take read;
        takeio::ReadError error;
        EXPECT_TRUE(read.readRecording(path, error)) << error.message;
        for (std::size_t i = 1; i < read.recordedFrames().size(); ++i)
            EXPECT_LT(read.recordedFrames()[i - 1].time, read.recordedFrames()[i].time) << "frame " << i;
        if (!read.recordedFrames().empty()) {
            EXPECT_EQ(rawtake::readDuration(path), rawtake::roundDuration(read.recordedFrames().back().time));
        }
        return read;
    }

    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }

    QTemporaryDir folder;
    QProcess child;
    QStringList lines;
};

// Killed while recording at 100 Hz: the take lists and reads back up to about its last second,
// every frame whole and in order; its duration comes from the frames.
TEST_F(RecordChild, KilledTakeReadsUpToItsLastSecond)
{
    start({});
    const std::optional<QString> take = waitFor(QStringLiteral("take "));
    ASSERT_TRUE(take) << lines.join('\n').toStdString();
    ASSERT_TRUE(waitFor(QStringLiteral("time 3"))) << lines.join('\n').toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));

    const Take read = wholeTake(takePath(*take));
    ASSERT_FALSE(read.recordedFrames().empty());
    // Killed after 3 s: what was flushed a second before is there (half a second of slack for a
    // loaded machine).
    EXPECT_GE(read.recordedFrames().back().time, 1.5) << "more than the last second lost";
}

// With the file size limited the take stops with a message naming it; what was written stays
// readable and the program carries on.
TEST_F(RecordChild, FileSizeLimitStopsTheTakeWithAMessage)
{
    const qint64 limit = 64 * 1024;
    start({QStringLiteral("--file-limit"), QString::number(limit)});
    const std::optional<QString> take = waitFor(QStringLiteral("take "));
    ASSERT_TRUE(take) << lines.join('\n').toStdString();
    const std::optional<QString> warning = waitFor(QStringLiteral("warning "));
    ASSERT_TRUE(warning) << lines.join('\n').toStdString();
    EXPECT_TRUE(warning->contains(QFileInfo(*take).fileName())) << warning->toStdString();
    EXPECT_TRUE(warning->contains(QStringLiteral("File too large"))) << warning->toStdString();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);

    EXPECT_LE(QFileInfo(QString::fromStdString(takePath(*take))).size(), limit);
    EXPECT_FALSE(wholeTake(takePath(*take)).recordedFrames().empty());
}

} // namespace
