#include "animation/TakeValues.h"

#include "actor/solver/SolverSegments.h"

#include <charconv>
#include <cmath>

namespace takevalues {

namespace {

template <typename Number>
std::string text(Number value)
{
    char buffer[32];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end.ptr);
}

template <typename Number>
bool within(Number value, Number low, Number high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Why `value` of `field` is not usable: it is not a number, or lies outside [low, high].
template <typename Number>
std::string refusal(const std::string &field, Number value, Number low, Number high, const char *unit)
{
    std::string why = field + " is " + text(value);
    if (std::isfinite(value))
        why += ", beyond " + text(low) + " to " + text(high) + unit;
    return why;
}

// The first unusable one of `count` values, named `what` and their index.
std::string firstOf(const char *what, const float *values, std::size_t count)
{
    // A take's values are nearly always usable: one pass without an early way out, then the
    // search for the first unusable one only when there is one. The bounds are finite, so the
    // comparisons fail for a value that is not a number or infinite.
    bool usable = true;
    for (std::size_t i = 0; i < count; ++i)
        usable &= values[i] >= -maxSolvedMagnitude && values[i] <= maxSolvedMagnitude;
    if (usable)
        return std::string();
    for (std::size_t i = 0; i < count; ++i) {
        if (!within(values[i], -maxSolvedMagnitude, maxSolvedMagnitude))
            return refusal(what + std::to_string(i), values[i], -maxSolvedMagnitude, maxSolvedMagnitude, "");
    }
    return std::string();
}

std::string timeFault(double time)
{
    return within(time, -maxFrameTime, maxFrameTime) ? std::string()
                                                     : refusal("time", time, -maxFrameTime, maxFrameTime, " s");
}

const char *const axes[] = {"x", "y", "z"};

// The geometry block's fields: per segment its vector and length, the trunk length, the
// "NeckLeftShoulder" vector and the "Hips" vector and length. Lengths are not negative.
std::string geometryFault(const std::array<float, rawtake::geometryFloats> &g)
{
    constexpr std::size_t trunk = 4 * kSolverSegmentCount;
    for (std::size_t i = 0; i < g.size(); ++i) {
        const bool length = i < trunk ? i % 4 == 3 : i == trunk || i == g.size() - 1;
        const float low = length ? 0.0f : -maxBodyMetres;
        if (within(g[i], low, maxBodyMetres))
            continue;
        std::string field;
        if (i < trunk) {
            const std::string segment = std::string("segment \"") + kSolverSegmentNames[i / 4] + "\"";
            field = length ? "length of " + segment : std::string(axes[i % 4]) + " of " + segment;
        } else if (i == trunk) {
            field = "trunk length";
        } else if (i < trunk + 4) {
            field = std::string("\"NeckLeftShoulder\" ") + axes[i - trunk - 1];
        } else {
            field = std::string("\"Hips\" ") + (length ? "length" : axes[i - trunk - 4]);
        }
        return refusal("geometry: " + field, g[i], low, maxBodyMetres, " m");
    }
    return std::string();
}

// The pose block: per segment a rotation x, y, z, w. Replay does not read it, but a value no
// rotation has means the header was damaged, as a bad geometry value does.
std::string poseFault(const std::array<float, rawtake::poseFloats> &pose)
{
    static const char *const components[] = {"x", "y", "z", "w"};
    for (std::size_t i = 0; i < pose.size(); ++i) {
        if (within(pose[i], -maxSolvedMagnitude, maxSolvedMagnitude))
            continue;
        const std::string field =
            std::string("start pose: ") + components[i % 4] + " of segment \"" + kSolverSegmentNames[i / 4] + "\"";
        return refusal(field, pose[i], -maxSolvedMagnitude, maxSolvedMagnitude, "");
    }
    return std::string();
}

} // namespace

std::string headerFault(const rawtake::Header &header)
{
    for (const auto &[index, value] : header.bodyDimensions) {
        if (!within(value, 0.0f, maxBodyCentimetres))
            return refusal("body dimension " + std::to_string(index), value, 0.0f, maxBodyCentimetres, " cm");
    }
    std::string why = geometryFault(header.geometry);
    if (why.empty())
        why = poseFault(header.pose);
    return why;
}

std::string stateFault(const float *values, std::size_t count)
{
    return firstOf("solver state value ", values, count);
}

std::string recordedFrameFault(const KeyFrameData &frame)
{
    std::string why = timeFault(frame.time);
    if (why.empty())
        why = firstOf("rotation value ", frame.rotations.data(), frame.rotations.size());
    if (why.empty())
        why = firstOf("foot vector value ", frame.footVectors.data(), frame.footVectors.size());
    if (why.empty())
        why = firstOf("toe point value ", frame.toePoints.data(), frame.toePoints.size());
    return why;
}

std::string convertedFrameFault(const KeyFrameData &frame)
{
    std::string why = timeFault(frame.time);
    if (why.empty())
        why = firstOf("rotation value ", frame.rotations.data(), frame.rotations.size());
    if (why.empty())
        why = firstOf("root position value ", frame.footVectors.data(), 3);
    if (why.empty())
        why = firstOf("toe point value ", frame.toePoints.data(), frame.toePoints.size());
    return why;
}

std::size_t dropUnusableFrames(KeyFrameList &frames, std::string &firstFault)
{
    firstFault.clear();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::string why = recordedFrameFault(frames[k]);
        if (!why.empty()) {
            if (firstFault.empty())
                firstFault = "frame " + std::to_string(k) + ": " + why;
            continue;
        }
        if (kept != k)
            frames[kept] = frames[k];
        ++kept;
    }
    const std::size_t dropped = frames.size() - kept;
    frames.resize(kept);
    return dropped;
}

} // namespace takevalues
