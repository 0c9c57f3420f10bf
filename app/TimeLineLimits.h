#pragma once

#include <QString>

#include <algorithm>
#include <cmath>

// Bounds that keep the time line's frame arithmetic finite: a typed rate or speed, a take of
// any length and a typed range bound all stay where a frame count times 100 (the hundredths
// of the frame display) still fits an int.
namespace timeline {

constexpr float maxFrameRate = 10000.0f; // frames per second
constexpr float maxSpeed = 100.0f;       // times real time
constexpr int maxFrames = 10000000;

// A number of frames, clamped to [0, maxFrames]; not-a-number counts as 0.
inline int frameCount(double frames)
{
    if (!(frames > 0.0))
        return 0;
    return int(std::min(frames, double(maxFrames)));
}

// A frame value clamped to [-maxFrames, maxFrames]; not-a-number counts as 0.
inline float boundedFrame(float frame)
{
    if (std::isnan(frame))
        return 0.0f;
    return std::clamp(frame, -float(maxFrames), float(maxFrames));
}

// A typed frame number: text that is not a number reads as 0, and any number is kept within
// [-maxFrames, maxFrames].
inline int frameEditValue(const QString &text)
{
    return std::clamp(text.toInt(), -maxFrames, maxFrames);
}

} // namespace timeline
