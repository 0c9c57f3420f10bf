#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SingleInstanceLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceLockTest, SecondHolderIsRefusedUntilFirstReleases)
{
    auto first = std::make_unique<SingleInstanceLock>("{FCA3E452-BF14-4BE2-9652-BB1F591307F4}");
    ASSERT_TRUE(first->tryAcquire());
    EXPECT_TRUE(first->filePath().startsWith(dir.path()));

    SingleInstanceLock second("{FCA3E452-BF14-4BE2-9652-BB1F591307F4}");
    EXPECT_FALSE(second.tryAcquire());

    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(SingleInstanceLockTest, KilledHolderLeavesNoStaleLock)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceLock lock("strivora-test");
        const char ok = lock.tryAcquire() ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    SingleInstanceLock lock("strivora-test");
    EXPECT_FALSE(lock.tryAcquire());

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(lock.tryAcquire());
    close(ready[0]);
    close(ready[1]);
}

// A program started by the holder (a folder window, a helper) outlives it when the holder is
// killed: the next start must not find the lock held by that program.
TEST_F(SingleInstanceLockTest, ProgramStartedByAKilledHolderDoesNotKeepTheLock)
{
    int report[2]; // the holder sends its started program's pid
    ASSERT_EQ(pipe(report), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        SingleInstanceLock lock("strivora-test");
        if (!lock.tryAcquire())
            _exit(1);
        int execed[2]; // closes on exec, so its end tells that the program runs
        if (pipe2(execed, O_CLOEXEC) != 0)
            _exit(1);
        const pid_t program = fork();
        if (program == 0) {
            execlp("sleep", "sleep", "60", static_cast<char *>(nullptr));
            _exit(1);
        }
        close(execed[1]);
        char byte;
        (void)!read(execed[0], &byte, 1);
        (void)!write(report[1], &program, sizeof program);
        pause();
        _exit(0);
    }
    close(report[1]);
    pid_t program = -1;
    ASSERT_EQ(read(report[0], &program, sizeof program), ssize_t(sizeof program));
    close(report[0]);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    SingleInstanceLock next("strivora-test");
    EXPECT_TRUE(next.tryAcquire());
    kill(program, SIGKILL);
}

// A copy of the holder forked without a new program shares its lock file; releasing the lock
// releases it for the copy too.
TEST_F(SingleInstanceLockTest, ForkedCopyDoesNotKeepAReleasedLock)
{
    auto holder = std::make_unique<SingleInstanceLock>("strivora-test");
    ASSERT_TRUE(holder->tryAcquire());
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        pause();
        _exit(0);
    }
    holder.reset();
    SingleInstanceLock next("strivora-test");
    EXPECT_TRUE(next.tryAcquire());
    kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
}

// No lock file can be made: the program runs (a second copy would too) and says why.
TEST_F(SingleInstanceLockTest, WithoutALockFileRunsAndSaysWhy)
{
    SingleInstanceLock first("strivora-test");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(first.filePath()).fileName())); // its place is taken
    testing::internal::CaptureStderr();
    EXPECT_TRUE(first.tryAcquire());
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(first.failure().contains(first.filePath())) << first.failure().toStdString();
    EXPECT_NE(warning.find(first.failure().toStdString()), std::string::npos) << warning;

    SingleInstanceLock second("strivora-test");
    EXPECT_TRUE(second.tryAcquire());
}

} // namespace
