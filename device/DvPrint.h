#pragma once

// The library's diagnostics: printf lines on standard output through the diagnostic log, so
// that no thread of the library ever waits for the output.
void dvPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The calling thread's kernel identifier, as the diagnostics print it.
int dvThreadId();

// The tick count in milliseconds, as "<TIME:%lld>" prints it.
long long dvTick();
