/*
 * Blends two rotations, and rebuilds a shoulder rotation from where the shoulder points relative
 * to the chest. shoulderDirectionAngles reduces the relative rotation to two angles;
 * synthesizeShoulder places a point from them and aims at it with a turn about z, then one about
 * y. No state is kept between calls.
 */
#include "actor/solver/UpperBodyMath.h"

#include <cmath>

namespace {
// Cosine of an angle as a ratio; a zero-length denominator means no angle at all.
float cosineRatio(float numerator, float denominator)
{
    return denominator != 0.0f ? numerator / denominator : 1.0f;
}
} // namespace

SolverQuat quatSlerp(const SolverQuat &q0, const SolverQuat &in1, float t)
{
    SolverQuat q1 = in1;
    float c = dot(q0, q1);
    if (c < 0.0f) {
        q1 = {-q1.w, -q1.x, -q1.y, -q1.z};
        c = -c;
    }
    // Beyond this limit s falls below about 0.0141 and dividing by it loses precision, so close
    // inputs are blended linearly; the result is not renormalised.
    if (c > 0.9999f) {
        const float a = 1.0f - t;
        return {a * q0.w + t * q1.w, a * q0.x + t * q1.x, a * q0.y + t * q1.y, a * q0.z + t * q1.z};
    }
    const float s = safeSqrt(1.0f - c * c);
    const float theta = static_cast<float>(std::atan2(double(s), double(c)));
    const float a = std::sin((1.0f - t) * theta);
    const float b = std::sin(t * theta);
    return {q0.w * a / s + q1.w * b / s, q0.x * a / s + q1.x * b / s, q0.y * a / s + q1.y * b / s,
            q0.z * a / s + q1.z * b / s};
}

ShoulderAngles shoulderDirectionAngles(LimbSide side, const SolverQuat &reference, const SolverQuat &rotation)
{
    const SolverQuat r = conj(reference) * rotation;
    // r applied to the x axis, which is the first column of its matrix.
    const SolverVec3 c{1.0f - 2.0f * r.y * r.y - 2.0f * r.z * r.z, 2.0f * (r.x * r.y + r.w * r.z),
                       2.0f * (r.x * r.z - r.w * r.y)};
    const float height = side == LimbSide::Left ? c.z : -c.z;
    return {std::atan2(c.y, c.x), clampedAcos(cosineRatio(height, length(c)))};
}

SolverQuat synthesizeShoulder(LimbSide side, float shoulderLength, const SolverQuat &chest, const SolverQuat &shoulder)
{
    const ShoulderAngles a = shoulderDirectionAngles(side, chest, shoulder);
    const float sinPolar = std::sin(a.polar);
    SolverVec3 p;
    float reference;
    if (side == LimbSide::Left) {
        // With the shoulder aligned to the chest, azimuth is 0 and polar 90 degrees: p is
        // (shoulderLength, 0, 0) and the result is the chest rotation. Any other direction moves p
        // by at most 0.1 on each axis.
        p = {shoulderLength - 0.05f + 0.05f * sinPolar * std::cos(a.azimuth), 0.1f * sinPolar * std::sin(a.azimuth),
             0.1f * std::cos(a.polar)};
        reference = shoulderLength;
    } else {
        p = {0.05f - shoulderLength - 0.05f * sinPolar * std::cos(a.azimuth), -0.1f * sinPolar * std::sin(a.azimuth),
             0.1f * std::cos(a.polar)};
        reference = -shoulderLength;
    }
    const float horizontalSq = p.x * p.x + p.y * p.y;

    const float thetaZ =
        clampedAcos(cosineRatio(p.x * reference, std::sqrt(reference * reference) * safeSqrt(horizontalSq)));
    const float sz = std::sin(thetaZ / 2.0f);
    // clampedAcos gives no sign, so the side on which p lies picks the direction of the turn.
    const SolverQuat qz{std::cos(thetaZ / 2.0f), 0.0f, 0.0f, p.y * reference > 0.0f ? sz : -sz};

    const float thetaY =
        clampedAcos(cosineRatio(horizontalSq, safeSqrt(horizontalSq) * safeSqrt(p.z * p.z + horizontalSq)));
    const float sy = std::sin(thetaY / 2.0f);
    const SolverQuat qy{std::cos(thetaY / 2.0f), 0.0f, -p.z * p.x > 0.0f ? sy : -sy, 0.0f};

    return (chest * qz) * qy;
}
