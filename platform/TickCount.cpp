/*
 * Reads the time through an atomically held function pointer, so that the source can be swapped
 * while other threads read it.
 */
#include "TickCount.h"

#include <atomic>
#include <time.h>

namespace {

uint64_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The fraction is cut, not rounded: 2 s and 345999999 ns give 2345.
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

std::atomic<TickCount::Source> source{&monotonicMs};

} // namespace

uint64_t TickCount::nowMs()
{
    return source.load(std::memory_order_acquire)();
}

void TickCount::setSource(Source s)
{
    source.store(s ? s : &monotonicMs, std::memory_order_release);
}
