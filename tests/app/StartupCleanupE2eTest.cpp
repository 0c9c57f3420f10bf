/*
 * Fills an export folder with temporary and finished files, starts the program there and checks
 * which files are gone. The number after ".tmp-" decides: the abandoned files carry the number of
 * an ended process, the kept one that of this test, which is still running. The files must exist
 * before the start, and the folder is checked only after the program has ended.
 */
#include "EndedProcess.h"
#include "ProgramProcessTest.h"
#include "WorkingDirectory.h"

#include <QFile>

namespace {

using StartupCleanupE2eTest = ProgramProcessTest;

void put(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(4096, 'x'));
}

// A run killed while it wrote a cache or an export leaves its temporary file behind; the next
// start removes it, and nothing else.
TEST_F(StartupCleanupE2eTest, AStartRemovesTheHalfWrittenFilesOfEndedRuns)
{
    const WorkingDirectory staged;
    const QDir folder(staged.filePath(QStringLiteral("ExportAnimation")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString ended = QString::fromStdString(endedProcessNumber());
    const QStringList abandoned = {QStringLiteral("20240101_120000_Actor1(Live).TRE.tmp-%1-0").arg(ended),
                                   QStringLiteral("cut.bvh.tmp-%1-3").arg(ended)};
    const QStringList kept = {QStringLiteral("20240101_120000_Actor1(Live).RAW"),
                              QStringLiteral("20240101_120000_Actor1(Live).TRE"),
                              QStringLiteral("cut.bvh.tmp-%1-0").arg(::getpid())}; // its writer runs
    for (const QString &name : abandoned + kept)
        put(folder.filePath(name));

    auto program = start(staged.path());
    // Each removal is said on standard output.
    QByteArray output;
    // Searches all the output gathered so far, because one message can arrive split over two
    // reads.
    const auto saidAll = [&] {
        for (const QString &name : abandoned) {
            if (!output.contains(QStringLiteral("[INFO]Removed ./ExportAnimation/%1,").arg(name).toUtf8()))
                return false;
        }
        return true;
    };
    // The messages are checked before waiting, so the loop ends as soon as both are there. It also
    // ends when 10 seconds pass without new output or the program exits; the check after the kill
    // then fails and prints what did arrive.
    while (!saidAll() && program->waitForReadyRead(10000))
        output += program->readAllStandardOutput();
    program->kill();
    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_TRUE(saidAll()) << output.toStdString();
    for (const QString &name : abandoned)
        EXPECT_FALSE(QFile::exists(folder.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
}

} // namespace
