#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts the staged program, each start in a scratch working directory of its own, all with
// one runtime folder. A start that gets past the lock creates its recordings folder.
class SingleInstanceE2eTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    struct Start
    {
        QTemporaryDir work;
        QProcess process;
        bool startedUp() const { return QDir(work.filePath("ExportAnimation")).exists(); }
    };

    std::unique_ptr<Start> start()
    {
        auto s = std::make_unique<Start>();
        EXPECT_TRUE(s->work.isValid());
        s->process.setProcessEnvironment(env);
        s->process.setWorkingDirectory(s->work.path());
        s->process.start(QDir(testpaths::runDir()).filePath("Strivora"), QStringList());
        EXPECT_TRUE(s->process.waitForStarted(30000));
        return s;
    }

    // Waits for a start to get past the lock, or to end; true when it got past.
    static bool waitForStartUp(Start &s)
    {
        QElapsedTimer waited;
        waited.start();
        while (!s.startedUp() && s.process.state() == QProcess::Running && waited.elapsed() < 30000)
            s.process.waitForFinished(20);
        return s.startedUp();
    }

    QTemporaryDir runtime;
    QProcessEnvironment env;
};

TEST_F(SingleInstanceE2eTest, SecondStartExitsAtOnceAndKilledFirstDoesNotBlock)
{
    auto first = start();
    ASSERT_TRUE(waitForStartUp(*first));

    // The second ends with 0 before any start-up work of its own.
    auto second = start();
    ASSERT_TRUE(second->process.waitForFinished(30000));
    EXPECT_EQ(second->process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->process.exitCode(), 0);
    EXPECT_FALSE(second->startedUp());
    EXPECT_EQ(first->process.state(), QProcess::Running);

    first->process.kill();
    ASSERT_TRUE(first->process.waitForFinished(30000));

    auto third = start();
    EXPECT_TRUE(waitForStartUp(*third)) << "a new start after a crash must run";
    EXPECT_EQ(third->process.state(), QProcess::Running);
    third->process.kill();
    third->process.waitForFinished(30000);
}

} // namespace
