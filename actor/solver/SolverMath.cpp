/*
 * Builds single-axis quaternions and keeps acos and sqrt inputs inside their domain.
 */
#include "actor/solver/SolverMath.h"

#include <cmath>

SolverQuat axisRotationDegrees(int axis, double degrees)
{
    const float radians = static_cast<float>(degrees / 180.0 * M_PI);
    const float h = radians * 0.5f;
    const float s = std::sin(h);
    // s * 0.0f keeps the sign of s, so a negative angle leaves −0.0 in the unused components.
    SolverQuat q{std::cos(h), s * 0.0f, s * 0.0f, s * 0.0f};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

float clampedAcos(float c)
{
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return std::acos(-1.0f);
    return std::acos(c);
}

float safeSqrt(float v)
{
    return v > 0.0f ? std::sqrt(v) : 0.0f;
}
