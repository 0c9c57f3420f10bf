/*
 * Formats each line on the calling thread, queues it under a lock and leaves the writing to one
 * background thread. That thread takes all waiting lines as a batch and writes them with the lock
 * released, so a stuck output holds up only itself. printLimited first asks the queue whether its
 * format still has room in the current second. The queue is created on first use, and a static
 * object's destructor gives it up to a second to empty at exit.
 */
#include "DiagnosticLog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Tries a stack buffer first and formats again on the heap when the text does not fit: for 600
// characters vsnprintf returns 600 and the second pass gets 601 bytes. The first pass uses up its
// va_list, hence the copy.
std::string format(const char *format, va_list args)
{
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (std::size_t(n) < sizeof small)
        return std::string(small, std::size_t(n));
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    // Cuts off the terminating null that vsnprintf needed room for.
    out.resize(std::size_t(n));
    return out;
}

// Writes everything or gives the rest up: a closed or broken output loses lines, nothing else.
void writeAll(const std::string &text)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= std::size_t(n);
    }
}

// m_lock guards all the data members below; the writer thread lets go of it only while it waits or
// writes.
class Queue
{
public:
    Queue()
    {
        // The members are initialised before the constructor's body runs, so the thread can use
        // them at once.
        std::thread([this] { run(); }).detach();
    }

    void push(std::string line)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Only waiting lines count, not the batch being written, so memory can reach about
            // twice QueueBytes. A single line above the limit is dropped even when the queue is
            // empty.
            if (m_bytes + line.size() > DiagnosticLog::QueueBytes) {
                ++m_dropped;
                return;
            }
            m_bytes += line.size();
            m_lines.push_back(std::move(line));
        }
        m_wake.notify_one();
    }

    // Whether a line of `format` may go out now; `leftOut` gets the lines suppressed before it.
    bool admit(const char *format, uint64_t &leftOut)
    {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(m_lock);
        // The key is the pointer, not the text, so a format must keep one address, as a string
        // literal does, to be limited.
        Limit &l = m_limits[format];
        if (now - l.windowStart >= std::chrono::seconds(1)) {
            l.windowStart = now;
            l.inWindow = 0;
        }
        // Of 25 calls within one window 10 go out and 15 are counted; the first call of a later
        // window gets the 15 in `leftOut`.
        if (l.inWindow >= DiagnosticLog::LimitedPerSecond) {
            ++l.suppressed;
            return false;
        }
        ++l.inWindow;
        leftOut = l.suppressed;
        l.suppressed = 0;
        return true;
    }

    bool flush(unsigned timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // An empty queue is not enough: the batch leaves m_lines before it is written, and
        // m_writing covers that time.
        return m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_lines.empty() && !m_writing; });
    }

    uint64_t dropped()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_dropped;
    }

private:
    struct Limit
    {
        Clock::time_point windowStart{};
        int inWindow = 0;
        uint64_t suppressed = 0;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            // The condition is checked before waiting, so lines pushed during the last write are
            // picked up although their notification found nobody waiting.
            m_wake.wait(lock, [this] { return !m_lines.empty(); });
            std::deque<std::string> batch;
            batch.swap(m_lines);
            m_bytes = 0;
            // m_dropped is a running total that dropped() returns, so it is never reset; with 7
            // dropped and 4 already reported, the note says 3.
            const uint64_t newlyDropped = m_dropped - m_droppedReported;
            m_droppedReported = m_dropped;
            m_writing = true;
            // From here to the next lock, push() can go on however long the write takes.
            lock.unlock();

            std::string text;
            for (const std::string &line : batch)
                text += line;
            // The dropped lines came after the ones written here.
            if (newlyDropped > 0) {
                char note[128];
                std::snprintf(note, sizeof note,
                              "[WARN]%llu diagnostic lines dropped: standard output did not keep up.\r\n",
                              static_cast<unsigned long long>(newlyDropped));
                text += note;
            }
            writeAll(text);

            lock.lock();
            m_writing = false;
            m_drained.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::string> m_lines;
    std::size_t m_bytes = 0;
    bool m_writing = false;
    uint64_t m_dropped = 0;
    uint64_t m_droppedReported = 0;
    std::unordered_map<const char *, Limit> m_limits;
};

std::atomic<Queue *> started{nullptr};

// Never destroyed: at exit its thread may still be blocked on a pipe nobody reads.
Queue &queue()
{
    static Queue *q = started = new Queue;
    return *q;
}

// Lines queued just before the process ends still reach the output, unless it is stuck.
struct FlushAtExit
{
    ~FlushAtExit()
    {
        // Reads the pointer instead of calling queue(), so that a process that printed nothing
        // does not start a thread at exit.
        if (Queue *q = started.load())
            (void)q->flush(1000);
    }
} flushAtExit;

} // namespace

void DiagnosticLog::print(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vprint(fmt, args);
    va_end(args);
}

void DiagnosticLog::vprint(const char *fmt, va_list args)
{
    queue().push(format(fmt, args));
}

void DiagnosticLog::printLimited(const char *fmt, ...)
{
    uint64_t leftOut = 0;
    if (!queue().admit(fmt, leftOut))
        return;
    // The note goes through print(), so it does not use up the format's own allowance.
    if (leftOut > 0)
        print("[INFO]%llu lines like the next one were left out.\r\n", static_cast<unsigned long long>(leftOut));
    va_list args;
    va_start(args, fmt);
    vprint(fmt, args);
    va_end(args);
}

bool DiagnosticLog::flush(unsigned timeoutMs)
{
    return queue().flush(timeoutMs);
}

uint64_t DiagnosticLog::droppedLines()
{
    return queue().dropped();
}
