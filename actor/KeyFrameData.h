#pragma once

#include "platform/HugePageAllocator.h"

#include <array>
#include <cstddef>
#include <vector>

// One frame of a take. Recorded frames hold the 23 solver input rotations w, x, y, z; converted
// (replay) frames hold the driving rotations x, y, z, w and the root position in the first three
// footVectors (the other three stay zero). Fixed sizes, no heap: a take is one block of frames.
// A value never set is zero, as the files write it.
struct KeyFrameData
{
    static constexpr std::size_t rotationCount = 4 * 23;
    static constexpr std::size_t footCount = 6;
    static constexpr std::size_t toeCount = 6;

    double time = 0.0;
    std::array<float, rotationCount> rotations{}; // 4 per segment, in segment order
    std::array<float, footCount> footVectors{};   // left x, y, z then right x, y, z
    std::array<float, toeCount> toePoints{};      // left x, y, z then right x, y, z
    std::array<bool, 2> contactFlags{};           // left, right
};

// The frames of a take: a take-sized list lies on huge pages faulted in when it is sized.
using KeyFrameList = std::vector<KeyFrameData, HugePageAllocator<KeyFrameData>>;
