#pragma once

#include "actor/solver/SolverMath.h"

// Correction coefficients of one arm segment from the two-pose arm calibration.
struct LimbCalibration
{
    float swingBase = 0.0f;
    float swingSlope = 0.0f;
    float twistBase = 0.0f;
    float twistSlope = 0.0f;
    float referenceAzimuth = 0.0f;  // radians, [0, 2π)
    float referencePolar = 0.0f;    // radians
    float stretch = 0.0f;           // (π − referencePolar) / referencePolar
};

enum class LimbSide { Right, Left };

// Direction of a limb's downward axis relative to the upper back.
struct LimbDirection
{
    float polar = 0.0f;    // α
    float azimuth = 0.0f;  // β in [0, 2π)
    SolverVec3 down;       // v = R(conj(qU) ⊗ qL)·(0, 0, −1)
    SolverQuat relative;   // conj(qU) ⊗ qL
};

LimbDirection limbDirection(LimbSide side, const SolverQuat &upperBack, const SolverQuat &limb);

// Fills `out` from the limb's direction in the two poses. Returns false, leaving `out`
// untouched, when the poses cannot define the correction (same azimuth in both poses, the
// limb straight up in either pose or straight down in the first): the formulas divide by
// zero there and the limb must stay uncalibrated.
[[nodiscard]] bool calibrateLimb(LimbSide side, const SolverQuat &upperBack1, const SolverQuat &upperBack2,
                                 const SolverQuat &limb1, const SolverQuat &limb2, LimbCalibration &out);

// The limb rotation corrected by `calibration`; `axis` is the last swing axis, kept for a limb
// that points straight down the upper back's vertical.
SolverQuat correctLimb(LimbSide side, const SolverQuat &upperBack, const SolverQuat &limb,
                       const LimbCalibration &calibration, SolverVec3 &axis);
