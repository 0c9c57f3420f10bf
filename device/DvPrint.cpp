#include "device/DvPrint.h"

#include "platform/TickCount.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void dvPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    flockfile(stdout);
    std::vprintf(format, args);
    std::fflush(stdout);
    funlockfile(stdout);
    va_end(args);
}

int dvThreadId()
{
    return int(gettid());
}

long long dvTick()
{
    return static_cast<long long>(TickCount::nowMs());
}
