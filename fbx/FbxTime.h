/*
 * Converts between seconds and the integer tick count that FBX files store, so times compare
 * exactly as integers and only the conversions to and from seconds touch floating point.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace fbx {

// FBX time: 46,186,158,000 ticks per second, stored as a 64-bit count.
class FbxTime
{
public:
    static constexpr std::int64_t ticksPerSecond = 46186158000LL;

    constexpr FbxTime() = default;
    constexpr explicit FbxTime(std::int64_t ticks) : m_ticks(ticks) {}
    // Rounds to the nearest tick, since truncating could lose one when the product lands just
    // below a whole number.
    static FbxTime fromSeconds(double seconds) { return FbxTime(std::llround(seconds * double(ticksPerSecond))); }

    constexpr std::int64_t ticks() const { return m_ticks; }
    double seconds() const { return double(m_ticks) / double(ticksPerSecond); }
    constexpr bool operator==(FbxTime other) const { return m_ticks == other.m_ticks; }
    constexpr bool operator<(FbxTime other) const { return m_ticks < other.m_ticks; }

private:
    std::int64_t m_ticks = 0;
};

} // namespace fbx
