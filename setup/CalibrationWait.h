#pragma once

#include <QVariant>

// The wait before the first calibration pose, "ActorConfig/WaitTime" in seconds. The nodes get
// it, and the end of the body poses 6 s later, as 16-bit milliseconds, so 59 s is the longest
// wait they can be told.
constexpr int maxCalibrationWaitSeconds = 59;

// The wait in milliseconds: 3000 for a missing, non-numeric or non-positive setting, at most
// the longest wait the nodes can be told.
inline int calibrationWaitMs(const QVariant &seconds)
{
    const int value = seconds.toInt();
    if (value <= 0)
        return 3000;
    return qMin(value, maxCalibrationWaitSeconds) * 1000;
}
