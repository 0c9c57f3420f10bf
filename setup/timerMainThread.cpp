/*
 * Runs a table of periodic timers: run() polls until stop() lowers the running flag, and each pass
 * measures every active entry against a single clock reading. m_tableMutex covers the table while
 * the owner adds or removes entries, and m_runMutex is held for the whole loop.
 */
#include "timerMainThread.h"

#include <chrono>

namespace {

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// An empty counter is replaced by the steady clock, which does not jump when the system time is
// set.
timerMainThread::timerMainThread(Counter counter) : m_counter(counter ? std::move(counter) : Counter(steadyNanoseconds))
{
}

timerMainThread::~timerMainThread()
{
    stop();
}

int timerMainThread::addTimer(int intervalMs, int lifetimeMs)
{
    const int id = nextId++;
    const int64_t now = m_counter();
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    entries.push_back(TimerEntry{id, intervalMs, now, now, lifetimeMs, 0, 1});
    return id;
}

void timerMainThread::removeTimer(int id)
{
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id == id) {
            entries.erase(it);
            return;
        }
    }
}

void timerMainThread::stop()
{
    // Lowered before waiting, or the loop would never end and wait() would block.
    running = false;
    if (isRunning())
        wait();
    const std::lock_guard<std::mutex> finished(m_runMutex);
}

void timerMainThread::poll()
{
    const int64_t now = m_counter();
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    for (auto it = entries.begin(); it != entries.end();) {
        TimerEntry &entry = *it;
        if (!entry.active) {
            ++it;
            continue;
        }
        // The lifetime is tested before the due time: a timer never fires at its end.
        if (entry.lifetimeMs > 0 && double(now - entry.startCount) / frequency * 1000.0 >= entry.lifetimeMs) {
            it = entries.erase(it);
            continue;
        }
        const double elapsed = double(now - entry.lastCount) / frequency * 1000.0;
        if (elapsed >= entry.intervalMs) {
            entry.lateMs = int(elapsed - entry.intervalMs);
            // Moves on by one interval instead of to now: a 50 ms timer polled at 53 ms gets
            // lateMs 3 and is next due at 100 ms, not at 103.
            entry.lastCount += int64_t(entry.intervalMs * frequency / 1000.0);
            emit arrival(entry.id);
        }
        ++it;
    }
}

void timerMainThread::run()
{
    const std::lock_guard<std::mutex> loop(m_runMutex);
    while (running) {
        poll();
        msleep(1);
    }
}
