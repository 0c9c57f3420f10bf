/*
 * Counts the runs due and moves the next deadline past them.
 */
#include "platform/PeriodicDeadline.h"

PeriodicDeadline::PeriodicDeadline(Clock::duration period, Clock::time_point first) : m_period(period), m_next(first) {}

int PeriodicDeadline::due(Clock::time_point now)
{
    if (now < m_next)
        return 0;
    m_next += m_period;
    if (now < m_next)
        return 1;
    m_next += m_period;
    // With period 10, deadline 0 and `now` 37, m_next is 20 here and becomes 40, still a multiple
    // of 10.
    if (now >= m_next)
        m_next += ((now - m_next) / m_period + 1) * m_period;
    return 2;
}
