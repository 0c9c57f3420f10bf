#pragma once

#include <chrono>

// The deadlines of a task due every period, kept absolute (first, first + period, ...) so that
// late wake-ups do not add up to a slower rate, as a timer restarted at each wake-up lets them.
// A wake-up that comes after the following deadline too runs the missed period at once, one at
// most; after a longer stall the deadlines go on from the wake-up, in the same phase, and what
// was missed is dropped rather than run in a burst.
class PeriodicDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    PeriodicDeadline(Clock::duration period, Clock::time_point first);

    // How many runs are due at `now`: 0 before the next deadline, 1 at it, 2 when a whole period
    // more has passed. The next deadline moves past them.
    int due(Clock::time_point now);
    Clock::time_point next() const { return m_next; }

private:
    Clock::duration m_period;
    Clock::time_point m_next;
};
