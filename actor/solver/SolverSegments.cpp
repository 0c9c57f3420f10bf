#include "actor/solver/SolverSegments.h"

// clang-format off
const std::array<const char *, 23> kSolverSegmentNames = {
    "pelvis", "L5", "L3", "T12", "T8", "neck", "head",
    "rightshoulder", "rightupperarm", "rightforearm", "righthand",
    "leftshoulder", "leftupperarm", "leftforearm", "lefthand",
    "rightupperleg", "rightlowerleg", "rightfoot", "righttoe",
    "leftupperleg", "leftlowerleg", "leftfoot", "lefttoe"};
// clang-format on
