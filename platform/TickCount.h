#pragma once

#include "device/DvusbGlobal.h"

#include <cstdint>

// The system tick: milliseconds of the monotonic clock. Device time stamps and the program's
// comparisons with them must read the same clock, so it lives in dvusb and the program uses
// dvusb's copy. Tests may replace the source.
class DVUSB_EXPORT TickCount
{
public:
    using Source = uint64_t (*)();

    static uint64_t nowMs();
    // Installs `source`; nullptr restores the monotonic clock.
    static void setSource(Source source);
};
