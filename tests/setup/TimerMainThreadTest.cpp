#include "EventLoopWait.h"

#include "setup/timerMainThread.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int64_t ms = 1000000; // counter counts nanoseconds

// A timer table driven by hand: the counter is a number the test moves.
struct ManualTimers
{
    int64_t now = 1000 * ms;
    timerMainThread timers{[this] { return now; }};
    QSignalSpy arrivals{&timers, &timerMainThread::arrival};

    // Polls once a millisecond up to `untilMs` after the current time.
    void run(int forMs)
    {
        for (int t = 0; t < forMs; ++t) {
            now += ms;
            timers.poll();
        }
    }
    int count(int id) const
    {
        int n = 0;
        for (const QList<QVariant> &arrival : arrivals)
            n += arrival.at(0).toInt() == id;
        return n;
    }
};

TEST(TimerMainThread, IdsStartAt1100AndAreNeverReused)
{
    ManualTimers t;
    EXPECT_EQ(t.timers.addTimer(50, 0), 1100);
    EXPECT_EQ(t.timers.addTimer(50, 0), 1101);
    t.timers.removeTimer(1101);
    t.timers.removeTimer(4242);
    EXPECT_EQ(t.timers.addTimer(50, 0), 1102);
}

TEST(TimerMainThread, FiringsOverAPeriodAndALifetime)
{
    ManualTimers t;
    const int limited = t.timers.addTimer(50, 3000);
    const int endless = t.timers.addTimer(50, 0);
    const int removed = t.timers.addTimer(20, 0);
    t.run(100);
    t.timers.removeTimer(removed);
    t.run(3900);
    // 50, 100, ..., 2950: the lifetime ends at 3000 before a sixtieth firing.
    EXPECT_EQ(t.count(limited), 59);
    EXPECT_EQ(t.count(endless), 80);
    EXPECT_EQ(t.count(removed), 5);
}

TEST(TimerMainThread, CatchesUpAfterAStallAndKeepsItsPhase)
{
    ManualTimers t;
    const int id = t.timers.addTimer(50, 0);
    t.run(60);         // fired at 50
    t.now += 200 * ms; // the poller was held up: t = 260
    for (int poll = 0; poll < 4; ++poll)
        t.timers.poll();
    EXPECT_EQ(t.count(id), 5); // 100, 150, 200, 250 caught up, one per poll
    t.run(39);                 // t = 299: nothing due before 300
    EXPECT_EQ(t.count(id), 5);
    t.run(1);
    EXPECT_EQ(t.count(id), 6);
}

TEST(TimerMainThread, RealThreadDeliversQueuedAndStopsForGood)
{
    timerMainThread timers;
    QObject receiver;
    int received = 0;
    QObject::connect(&timers, &timerMainThread::arrival, &receiver, [&](int) { ++received; });
    timers.start();
    timers.addTimer(5, 0);
    ASSERT_TRUE(waitFor([&] { return received >= 3; }, 10000));
    timers.stop();
    EXPECT_TRUE(timers.isFinished());
    QCoreApplication::processEvents();
    const int afterStop = received;
    QTest::qWait(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, afterStop);
}

} // namespace
