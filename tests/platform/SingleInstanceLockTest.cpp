#include "platform/SingleInstanceLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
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

} // namespace
