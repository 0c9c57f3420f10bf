#pragma once

#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The number of a process that has run and ended, as a half-written file's name carries it.
inline std::string endedProcessNumber()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}
