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
    constexpr explicit FbxTime(std::int64_t ticks) : ticks_(ticks) {}
    static FbxTime fromSeconds(double seconds) { return FbxTime(std::llround(seconds * double(ticksPerSecond))); }

    constexpr std::int64_t ticks() const { return ticks_; }
    double seconds() const { return double(ticks_) / double(ticksPerSecond); }
    constexpr bool operator==(FbxTime other) const { return ticks_ == other.ticks_; }
    constexpr bool operator<(FbxTime other) const { return ticks_ < other.ticks_; }

private:
    std::int64_t ticks_ = 0;
};

} // namespace fbx
