#pragma once

#include <ctime>

// CPU time the calling thread has used, in seconds: what a frame costs its thread, whatever
// else the machine runs meanwhile.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
