#pragma once

#include "actor/solver/LimbCalibration.h"
#include "actor/solver/SolverMath.h"

// Spherical interpolation of the spine. t outside [0, 1] extrapolates. When the inputs lie in
// opposite hemispheres q1 is negated first: both signs describe one orientation and the
// plain formula would turn the spine the long way round.
SolverQuat quatSlerp(const SolverQuat &q0, const SolverQuat &q1, float t);

struct ShoulderAngles
{
    float azimuth = 0.0f;
    float polar = 0.0f;
};

ShoulderAngles shoulderDirectionAngles(LimbSide side, const SolverQuat &reference, const SolverQuat &rotation);

// Shoulder rotation limited to a small range around the T8 rotation `chest`.
SolverQuat synthesizeShoulder(LimbSide side, float shoulderLength, const SolverQuat &chest, const SolverQuat &shoulder);
