/*
 * Holds callbacks sorted by due time and runs them one after another on a single thread, which the
 * first call to at starts.
 */
#include "SimTimeline.h"

SimTimeline &SimTimeline::instance()
{
    static SimTimeline timeline;
    return timeline;
}

SimTimeline::~SimTimeline()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SimTimeline::at(Clock::duration delay, std::function<void()> event)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.emplace(Clock::now() + delay, std::move(event));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    // Wakes the thread even from a timed wait, as the new event may be due before the one it waits
    // for.
    m_changed.notify_all();
}

void SimTimeline::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        if (m_events.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto due = m_events.begin()->first;
        if (Clock::now() < due) {
            m_changed.wait_until(lock, due);
            continue;
        }
        auto event = std::move(m_events.begin()->second);
        m_events.erase(m_events.begin());
        // Unlocked while the event runs, so it may itself call at.
        lock.unlock();
        event();
        lock.lock();
    }
}
