#pragma once

#include <array>
#include <cstdint>

// One timed report of a foot sensor, or a position interpolated between two of them.
struct FootSample
{
    double time = 0.0; // seconds on the actor's animation clock
    int32_t flag = 0;  // the frame's foot flag; interpolated: 1 when either neighbour has one
    std::array<float, 3> position{};
};
