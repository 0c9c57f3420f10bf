#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Diagnostic lines on standard output that never hold up the thread printing them: each line is
// queued and a thread of its own writes it. When the output does not keep up (a pipe nobody
// reads), lines beyond the queue's room are dropped and counted, and the count is printed once
// the output moves again. Compiled into dvusb, so the library and the program share one queue
// and their lines keep their order; it is visible even where the library hides everything else.
class __attribute__((visibility("default"))) DiagnosticLog
{
public:
    static constexpr std::size_t QueueBytes = 256 * 1024;
    static constexpr int LimitedPerSecond = 10;

    static void print(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void vprint(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    // For a line that may come with every frame: at most LimitedPerSecond lines a second per
    // format; the number of lines left out is printed before the next one that goes out.
    static void printLimited(const char *format, ...) __attribute__((format(printf, 1, 2)));
    // Waits until every queued line is written; false when `timeoutMs` ran out first.
    static bool flush(unsigned timeoutMs = 10000);
    // Lines dropped because the queue was full, since the process started.
    static uint64_t droppedLines();
};
