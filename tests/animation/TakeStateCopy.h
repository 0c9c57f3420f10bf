#pragma once

#include "animation/TakeStates.h"

#include <gtest/gtest.h>

#include <string>

// A take's solver states copied into memory, wherever the take keeps them, for the tests that
// compare them state by state.
inline SolverStateList copyOfStates(const TakeStates &states)
{
    SolverStateList copy;
    std::string why;
    const bool read = states.forEach(
        states.size(),
        [&copy](std::size_t, SolverStateView state) {
            copy.push_back(state.state());
            return true;
        },
        why);
    EXPECT_TRUE(read) << why;
    return copy;
}
