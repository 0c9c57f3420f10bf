/*
 * Starts the program three times to check that one copy runs at a time. The starts share the
 * fixture's runtime folder but each has its own working directory, so an ExportAnimation folder
 * tells which start went ahead. The first must be up before the second starts, or either could
 * win.
 */
#include "ProgramProcessTest.h"

namespace {

using SingleInstanceE2eTest = ProgramProcessTest;

TEST_F(SingleInstanceE2eTest, SecondStartExitsAtOnceAndKilledFirstDoesNotBlock)
{
    auto first = start();
    ASSERT_TRUE(waitForFolders(work.path()));

    // The second start ends before it creates any folder or window, saying why.
    QTemporaryDir elsewhere;
    auto second = start(elsewhere.path());
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_FALSE(QDir(elsewhere.filePath("ExportAnimation")).exists());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardOutput(), "[INFO]Another copy of Strivora is running: this one ends.\r\n");
    EXPECT_EQ(first->state(), QProcess::Running);

    // kill() sends SIGKILL, so the program gets no chance to release anything itself.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(5000));

    QTemporaryDir afterCrash;
    auto third = start(afterCrash.path());
    EXPECT_TRUE(waitForFolders(afterCrash.path())) << "a new start after a crash must run";
    EXPECT_EQ(third->state(), QProcess::Running);
    third->kill();
    third->waitForFinished(5000);
}

} // namespace
