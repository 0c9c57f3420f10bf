#include "animation/WriterThread.h"

#include <system_error>

WriterThread::WriterThread(std::size_t maxWaiting) : maxWaiting_(maxWaiting == 0 ? 1 : maxWaiting)
{
    try {
        thread_ = std::thread(&WriterThread::run, this);
    } catch (const std::system_error &) {
        // No thread to be had: post runs each job itself.
    }
}

WriterThread::~WriterThread()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriterThread::post(std::function<void()> job)
{
    if (!thread_.joinable()) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.size() < maxWaiting_; });
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void WriterThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || ending_; });
        if (jobs_.empty())
            return; // ending, nothing left
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        changed_.notify_all(); // room for the next job
        job();
        lock.lock();
    }
}
