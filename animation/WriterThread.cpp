/*
 * Runs posted jobs in order on one background thread, with a bounded queue guarded by m_mutex. One
 * condition variable serves both directions: run waits on it for a job or the end, post waits on
 * it for room, hence notify_all at each change. The destructor only raises m_ending; run still
 * empties the queue before it returns.
 */
#include "animation/WriterThread.h"

#include <system_error>

// With a limit of 0 the queue size could never be below it, and post would wait forever.
WriterThread::WriterThread(std::size_t maxWaiting) : m_maxWaiting(maxWaiting == 0 ? 1 : maxWaiting)
{
    try {
        m_thread = std::thread(&WriterThread::run, this);
    } catch (const std::system_error &) {
        // No thread to be had: post runs each job itself.
    }
}

WriterThread::~WriterThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WriterThread::post(std::function<void()> job)
{
    if (!m_thread.joinable()) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_jobs.size() < m_maxWaiting; });
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void WriterThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
        if (m_jobs.empty())
            return; // ending, nothing left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        m_changed.notify_all(); // room for the next job
        job();
        lock.lock();
    }
}
