#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Starts the staged program in a scratch working directory with its own runtime folder.
class SingleInstanceE2eTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid() && runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    std::unique_ptr<QProcess> start(const QString &directory = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(directory.isEmpty() ? work.path() : directory);
        process->start(QDir(testpaths::runDir()).filePath("Strivora"), QStringList());
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // True once a start in `directory` has created its recordings folder (it got the lock).
    static bool waitForFolders(const QString &directory)
    {
        QElapsedTimer waited;
        waited.start();
        while (!QDir(directory).exists("ExportAnimation") && waited.elapsed() < 10000)
            QThread::msleep(20);
        return QDir(directory).exists("ExportAnimation");
    }

    QTemporaryDir work;
    QTemporaryDir runtime;
    QProcessEnvironment env;
};

TEST_F(SingleInstanceE2eTest, SecondStartExitsAtOnceAndKilledFirstDoesNotBlock)
{
    auto first = start();
    ASSERT_TRUE(waitForFolders(work.path()));

    // The second start ends before it creates any folder or window.
    QTemporaryDir elsewhere;
    auto second = start(elsewhere.path());
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_FALSE(QDir(elsewhere.filePath("ExportAnimation")).exists());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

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
