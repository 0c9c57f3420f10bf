#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A file writer's second thread: the jobs handed over run there one after another, in the order
// given, while the writer's own thread goes on (an export sampling, a take being solved). At
// most `maxWaiting` jobs wait; handing over another waits for room, so memory stays bounded
// whichever thread is faster. Destroying it runs what is still waiting and ends the thread,
// after which the caller sees all the jobs changed. When no thread can be started the jobs run
// at once on the caller's thread.
class WriterThread
{
public:
    explicit WriterThread(std::size_t maxWaiting);
    ~WriterThread();
    WriterThread(const WriterThread &) = delete;
    WriterThread &operator=(const WriterThread &) = delete;

    void post(std::function<void()> job);

private:
    void run();

    const std::size_t m_maxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::thread m_thread; // started last, once the rest is ready
};
