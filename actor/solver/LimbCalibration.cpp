/*
 * Finds and applies a correction for an arm segment's rotation relative to the upper back.
 * limbDirection turns a pair of rotations into a polar angle and an azimuth; calibrateLimb fits
 * swing and twist coefficients to two poses, and correctLimb evaluates them for a frame. Both
 * sides share one set of formulas because the left azimuth is mirrored on the way in and the left
 * twist negated on the way out.
 */
#include "actor/solver/LimbCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// Below this angle (radians) a limb counts as pointing straight along the vertical.
constexpr double kStraightAngle = 0.017;

// Smaller singular value of the 2×2 matrix [[a, b], [c, d]], free of cancellation: with
// s± = sqrt(F² ± 2|det|) the singular values are (s+ ± s−) / 2, and their product is |det|.
double smallerSingularValue(double a, double b, double c, double d)
{
    const double f2 = a * a + b * b + c * c + d * d;
    const double det = std::fabs(a * d - b * c);
    // For the diagonal matrix 1, 0.5: F² is 1.25 and the determinant 0.5, so the sum is 1.5 + 0.5
    // = 2 and the result 0.5. The max keeps rounding from putting a negative number under the
    // root.
    const double sum = std::sqrt(f2 + 2.0 * det) + std::sqrt(std::max(0.0, f2 - 2.0 * det));
    return sum > 0.0 ? 2.0 * det / sum : 0.0;
}
} // namespace

LimbDirection limbDirection(LimbSide side, const SolverQuat &upperBack, const SolverQuat &limb)
{
    LimbDirection d;
    d.relative = conj(upperBack) * limb;
    d.down = rotate(d.relative, SolverVec3{0.0f, 0.0f, -1.0f});
    const float n = length(d.down);
    // Measured from straight up, so a hanging limb has π. A zero-length vector counts as straight
    // up.
    d.polar = clampedAcos(n > 0.0f ? d.down.z / n : 1.0f);
    d.azimuth = side == LimbSide::Right ? std::atan2(d.down.y, d.down.x) : std::atan2(d.down.y, -d.down.x);
    if (d.azimuth < 0.0f)
        d.azimuth += kTwoPi;
    return d;
}

bool calibrateLimb(LimbSide side, const SolverQuat &upperBack1, const SolverQuat &upperBack2, const SolverQuat &limb1,
                   const SolverQuat &limb2, LimbCalibration &out, std::string &refusal)
{
    const LimbDirection first = limbDirection(side, upperBack1, limb1);
    const LimbDirection second = limbDirection(side, upperBack2, limb2);
    const float a1 = first.polar, b1 = first.azimuth;
    const float a2 = second.polar, b2 = second.azimuth;

    LimbCalibration c;
    c.referenceAzimuth = b1;
    c.referencePolar = a1;
    // p is the angle from hanging down. The fit asks for swing = π/2 − p in both poses, and for
    // twist = −d1 in the first and π/2 − d2 in the second.
    const float p1 = kPi - a1, p2 = kPi - a2;
    const float d1 = b1 - kPi, d2 = b2 - kPi;
    const float h = kHalfPi;
    const float den1 = d2 * p2 * p1 - d1 * p1 * p2;
    const float den2 = p2 * d1 * p1 - d2 * p1 * p2;
    // The stretch below divides by a1.
    if (!(a1 > 0.0f)) {
        refusal = "the limb points straight up in the first pose";
        return false;
    }
    // Also refuses poses that are not finite.
    const double conditioning = smallerSingularValue(p1, double(p1) * d1, p2, double(p2) * d2);
    if (!(conditioning >= kMinLimbConditioning)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the two poses are too alike for a stable correction (conditioning %.3f, at least %.1f "
                      "needed)",
                      conditioning, kMinLimbConditioning);
        refusal = text;
        return false;
    }
    // Makes correctLimb map polar 0 to π and leave the reference polar where it is.
    c.stretch = (kPi - a1) / a1;
    c.swingBase = (d2 * p2 * (h - p1) - d1 * p1 * (h - p2)) / den1;
    c.swingSlope = ((h - p1) * p2 - (h - p2) * p1) / den2;
    c.twistSlope = ((0.0f - d1) * p2 - (h - d2) * p1) / den2;
    c.twistBase = ((0.0f - d1) * d2 * p2 - (h - d2) * d1 * p1) / den1;
    out = c;
    return true;
}

SolverQuat correctLimb(LimbSide side, const SolverQuat &upperBack, const SolverQuat &limb, const LimbCalibration &cal,
                       SolverVec3 &axis)
{
    const LimbDirection dir = limbDirection(side, upperBack, limb);
    const float alpha = dir.polar;
    float beta = dir.azimuth;
    // Near the vertical the azimuth is mostly noise, so a fixed one is used.
    if (double(alpha) < kStraightAngle || double(kPi - alpha) < kStraightAngle)
        beta = kPi;

    // Above the reference pose the angle is folded downwards, so the correction fades to nothing
    // for a limb straight up: with reference 2.0, polar 1.0 becomes about 2.57 and polar 0 becomes
    // π.
    const float polar =
        alpha < cal.referencePolar ? (cal.referencePolar - alpha) * cal.stretch + cal.referencePolar : alpha;

    const float a0 = cal.referenceAzimuth;
    float delta;
    // Mirrors the azimuth about the reference into the half turn that starts there, so delta stays
    // between a0 − π and a0 without a jump at 2π. With a0 = 1, an azimuth of 0.5 becomes 1.5.
    if (a0 < kPi) {
        if (beta < a0 || beta > a0 + kPi) {
            beta = 2.0f * a0 - beta;
            if (beta < 0.0f)
                beta += kTwoPi;
        }
        delta = beta - kPi;
    } else {
        if (a0 - kPi < beta && beta < a0) {
            beta = 2.0f * a0 - beta;
            if (beta > kTwoPi)
                beta -= kTwoPi;
        }
        delta = beta >= a0 ? beta - kPi : beta + kPi;
    }

    const float p = kPi - polar;
    const float swing = cal.swingSlope * delta * p + cal.swingBase * p;
    float twist = cal.twistSlope * delta * p + cal.twistBase * p;
    if (side == LimbSide::Left)
        twist = -twist;

    if (double(polar) >= kStraightAngle) {
        const SolverVec3 candidate{dir.down.y, -dir.down.x, 0.0f};
        const float n = length(candidate);
        // A limb exactly along the vertical has no swing direction: keep the last one.
        if (n > 0.0f)
            axis = candidate / n;
    }

    // Both axes are taken into the limb's own frame because q1 and q2 multiply on the right.
    const SolverVec3 swingAxis = rotateInverse(dir.relative, axis);
    const SolverVec3 twistAxis = rotateInverse(dir.relative, SolverVec3{0.0f, 0.0f, 1.0f});
    const float s1 = std::sin(swing * 0.5f), s2 = std::sin(twist * 0.5f);
    const SolverQuat q1{std::cos(swing * 0.5f), s1 * swingAxis.x, s1 * swingAxis.y, s1 * swingAxis.z};
    const SolverQuat q2{std::cos(twist * 0.5f), s2 * twistAxis.x, s2 * twistAxis.y, s2 * twistAxis.z};
    return upperBack * ((dir.relative * q1) * q2);
}
