#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// A small timer service on a thread of its own: it polls its table about once a millisecond
// against a high-resolution counter and emits arrival(id) whenever a timer is due. A timer keeps
// the phase it had when it was made: each firing moves its due time by exactly one interval, so
// after a stall it fires once per poll until it has caught up. The calibration page takes its
// 50 ms steps from it, independent of the GUI thread's own timers.
//
// arrival is emitted with the table locked: receivers on other threads must be connected queued
// (or automatic), or a receiver calling back into the table would deadlock.
class timerMainThread : public QThread
{
    Q_OBJECT
public:
    // Counter values in nanoseconds of a monotonic clock. Tests pass a clock of their own and
    // drive poll() without starting the thread.
    using Counter = std::function<int64_t()>;

    explicit timerMainThread(Counter counter = {});
    ~timerMainThread() override;

    // Owner's thread. Ids start at 1100 and are never reused; a lifetime of 0 or less never ends.
    int addTimer(int intervalMs, int lifetimeMs);
    // Owner's thread. An id not in the table removes nothing.
    void removeTimer(int id);
    // Ends the polling loop and waits for the thread; no arrival follows its return.
    void stop();

    // One pass over the table: drops the timers whose lifetime is over, fires the due ones.
    void poll();

signals:
    void arrival(int TID);

protected:
    void run() override;

private:
    struct TimerEntry
    {
        int id;
        int intervalMs;
        int64_t startCount;
        int64_t lastCount;
        int lifetimeMs;
        int lateMs;
        int active;
    };

    Counter m_counter;
    const double frequency = 1e9; // counts per second
    int nextId = 1100;
    std::mutex m_tableMutex;
    std::vector<TimerEntry> entries;
    std::atomic<bool> running{true};
    // Held by run() for its whole loop. stop() takes it after QThread::wait, whose hand-over the
    // race checker cannot see through Qt, so that the loop's last accesses visibly precede the
    // owner freeing the table.
    std::mutex m_runMutex;
};
