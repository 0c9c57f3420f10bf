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

    std::unique_ptr<QProcess> start()
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(work.path());
        process->start(QDir(testpaths::runDir()).filePath("Strivora"), QStringList());
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    QTemporaryDir work;
    QTemporaryDir runtime;
    QProcessEnvironment env;
};

TEST_F(SingleInstanceE2eTest, SecondStartExitsAtOnceAndKilledFirstDoesNotBlock)
{
    auto first = start();
    // The first instance is up once it has created its recordings folder.
    QElapsedTimer waited;
    waited.start();
    while (!QDir(work.filePath("ExportAnimation")).exists() && waited.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(QDir(work.filePath("ExportAnimation")).exists());

    auto second = start();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    first->kill();
    ASSERT_TRUE(first->waitForFinished(5000));

    auto third = start();
    EXPECT_FALSE(third->waitForFinished(1500)) << "a new start after a crash must run";
    third->kill();
    third->waitForFinished(5000);
}

} // namespace
