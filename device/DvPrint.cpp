/*
 * Passes printf-style lines to the diagnostic log and supplies the thread id and millisecond tick
 * for them.
 */
#include "device/DvPrint.h"

#include "platform/DiagnosticLog.h"
#include "platform/TickCount.h"

#include <cstdarg>
#include <unistd.h>

void dvPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    DiagnosticLog::vprint(format, args);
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
