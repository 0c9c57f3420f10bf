#pragma once

#include "actor/solver/SolverMath.h"

#include <string>

// Correction coefficients of one arm segment from the two-pose arm calibration.
struct LimbCalibration
{
    float swingBase = 0.0f;
    float swingSlope = 0.0f;
    float twistBase = 0.0f;
    float twistSlope = 0.0f;
    float referenceAzimuth = 0.0f; // radians, [0, 2π)
    float referencePolar = 0.0f;   // radians
    float stretch = 0.0f;          // (π − referencePolar) / referencePolar
};

enum class LimbSide { Right, Left };

// Direction of a limb's downward axis relative to the upper back.
struct LimbDirection
{
    float polar = 0.0f;   // α
    float azimuth = 0.0f; // β in [0, 2π)
    SolverVec3 down;      // v = R(conj(qU) ⊗ qL)·(0, 0, −1)
    SolverQuat relative;  // conj(qU) ⊗ qL
};

LimbDirection limbDirection(LimbSide side, const SolverQuat &upperBack, const SolverQuat &limb);

// The four coefficients solve two 2×2 systems with one matrix, rows P·(1, d) for the two poses
// (P the limb's angle from hanging straight down, d its azimuth less π). A measuring error e in
// the poses turns the corrected limb by up to about 5·e / σ, σ the matrix's smaller singular
// value; poses too alike, or a limb hanging in either pose, make σ small. Below this bound a
// degree of error could turn the corrected limb more than ten degrees, so the limb is refused.
constexpr double kMinLimbConditioning = 0.5;

// Fills `out` from the limb's direction in the two poses. Returns false, leaving `out`
// untouched and saying why in `refusal`, when the poses cannot define a stable correction
// (see kMinLimbConditioning; also a limb straight up in the first pose).
[[nodiscard]] bool calibrateLimb(LimbSide side, const SolverQuat &upperBack1, const SolverQuat &upperBack2,
                                 const SolverQuat &limb1, const SolverQuat &limb2, LimbCalibration &out,
                                 std::string &refusal);

// The limb rotation corrected by `calibration`; `axis` is the last swing axis, kept for a limb
// that points straight down the upper back's vertical.
SolverQuat correctLimb(LimbSide side, const SolverQuat &upperBack, const SolverQuat &limb,
                       const LimbCalibration &calibration, SolverVec3 &axis);
