#include "actor/solver/ToeBend.h"

#include "actor/solver/SolverMath.h"

#include <cmath>

float toeBendAngle(float baseZ, float tipZ, float toeLength)
{
    if (!(tipZ < 0.0f) || !(toeLength > 0.0f))
        return 0.0f;
    const float b = baseZ;
    const float d = b - tipZ;
    // A tip further below than the toe is long gives a ratio above 1: the toe stands upright.
    if (b >= 0.0f)
        return clampedAcos(b / toeLength) - clampedAcos(d / toeLength);
    if (toeLength + b > 0.0f)
        return static_cast<float>(M_PI - double(clampedAcos(d / toeLength)) - double(clampedAcos(-b / toeLength)));
    return 0.0f;
}
