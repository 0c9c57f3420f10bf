#pragma once

#include <array>
#include <cstddef>

// The solver's segment numbering. The actor runtime owns the shared name tables; the solver
// keeps its own copy so that it stays free of the runtime.
enum SolverSegment : std::size_t {
    // clang-format off
    SegPelvis = 0, SegL5, SegL3, SegT12, SegT8, SegNeck, SegHead,
    SegRightShoulder, SegRightUpperArm, SegRightForearm, SegRightHand,
    SegLeftShoulder, SegLeftUpperArm, SegLeftForearm, SegLeftHand,
    SegRightUpperLeg, SegRightLowerLeg, SegRightFoot, SegRightToe,
    SegLeftUpperLeg, SegLeftLowerLeg, SegLeftFoot, SegLeftToe
    // clang-format on
};

extern const std::array<const char *, 23> kSolverSegmentNames;
