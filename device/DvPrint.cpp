#include "device/DvPrint.h"

#include "platform/DiagnosticLog.h"

#include <cstdarg>
#include <unistd.h>

void dvPrint(const char* format, ...)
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
