#pragma once

#include <cstdint>

// The system tick: milliseconds of the monotonic clock. Device time stamps and the program's
// comparisons with them must read the same clock, so it is compiled into dvusb and the program
// uses dvusb's copy; it is visible even where the library hides everything else. Tests may
// replace the source.
class __attribute__((visibility("default"))) TickCount
{
public:
    using Source = uint64_t (*)();

    static uint64_t nowMs();
    // Installs `source`; nullptr restores the monotonic clock.
    static void setSource(Source source);
};
