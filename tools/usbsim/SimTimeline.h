#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Runs scripted bus events (plugging, unplugging) at their time on a thread of its own.
class SimTimeline
{
public:
    using Clock = std::chrono::steady_clock;

    static SimTimeline &instance();
    ~SimTimeline();

    void at(Clock::duration delay, std::function<void()> event);

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, std::function<void()>> m_events;
    bool m_stop = false;
    std::thread m_thread;
};
