#pragma once

// The library's diagnostics: printf lines on standard output, flushed at once so that lines of
// several threads reach a pipe whole and in order.
void dvPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The calling thread's kernel identifier, as the diagnostics print it.
int dvThreadId();

// The tick count in milliseconds, as "<TIME:%lld>" prints it.
long long dvTick();
