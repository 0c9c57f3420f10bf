#pragma once

#include "actor/solver/SolverMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Number of body segments; records are always in segment order (see SolverSegments.h):
// 0 pelvis .. 22 lefttoe. Record 22 carries the left foot input, record 18 the right one.
constexpr std::size_t kSolverSegmentCount = 23;

// One solver input record per segment.
struct boneInput
{
    std::string name;         // segment name
    float length = 0.0f;      // segment length
    SolverVec3 segmentVector; // rest vector of the segment (from the bone-length map)
    SolverQuat rotation;      // rotation of this frame, w x y z
    bool contact = false;     // foot contact (records 18 and 22 only)
    SolverVec3 footVector;    // foot position sample (records 18 and 22 only)
};

// One solver output record per segment.
struct boneOutput
{
    std::string name;     // copied from the input by the solve
    SolverVec3 position;  // proximal joint (pelvis point for segment 0), origin offset removed
    SolverQuat rotationA; // world rotation shown by the plots
    SolverQuat rotationB; // world rotation with the segment's offset quaternion
    SolverQuat rotationC; // rotation relative to the parent: drives the skeleton bone
};

// A saved solver: 512 + 7·n floats (n calibrated arm segments) and 22 flags in a fixed order.
// The order is a file format (recording header and cache file).
struct SolverState
{
    std::vector<float> values;
    std::vector<bool> flags;
};

// The solver's three contact bytes {left support mark, right support mark, forced mode}.
using ifDerivation = std::array<std::uint8_t, 3>;

// One calibration pose: upper back (T12), right upper arm, right forearm, left upper arm,
// left forearm rotations.
using ArmPose = std::array<SolverQuat, 5>;

// 23 input records named in segment order, identity rotations, no contact.
std::vector<boneInput> makeSolverInputs();
// 23 output records named in segment order.
std::vector<boneOutput> makeSolverOutputs();
