#include "actor/solver/SolverMath.h"

#include <cmath>

SolverVec3 operator+(const SolverVec3 &a, const SolverVec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SolverVec3 operator-(const SolverVec3 &a, const SolverVec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SolverVec3 operator*(const SolverVec3 &a, float s) { return {a.x * s, a.y * s, a.z * s}; }
SolverVec3 operator/(const SolverVec3 &a, float s) { return {a.x / s, a.y / s, a.z / s}; }
float dot(const SolverVec3 &a, const SolverVec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const SolverVec3 &a) { return std::sqrt(dot(a, a)); }

SolverQuat operator*(const SolverQuat &a, const SolverQuat &b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

SolverQuat conj(const SolverQuat &q) { return {q.w, -q.x, -q.y, -q.z}; }
float dot(const SolverQuat &a, const SolverQuat &b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

namespace {
struct Matrix3
{
    float m[3][3];
};

Matrix3 matrixOf(const SolverQuat &q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    return {{{1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * (x * y - w * z), 2.0f * (x * z + w * y)},
             {2.0f * (x * y + w * z), 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * (y * z - w * x)},
             {2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * x * x - 2.0f * y * y}}};
}
} // namespace

SolverVec3 rotate(const SolverQuat &q, const SolverVec3 &v)
{
    const Matrix3 r = matrixOf(q);
    return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z,
            r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
            r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

SolverVec3 rotateInverse(const SolverQuat &q, const SolverVec3 &v)
{
    const Matrix3 r = matrixOf(q);
    return {r.m[0][0] * v.x + r.m[1][0] * v.y + r.m[2][0] * v.z,
            r.m[0][1] * v.x + r.m[1][1] * v.y + r.m[2][1] * v.z,
            r.m[0][2] * v.x + r.m[1][2] * v.y + r.m[2][2] * v.z};
}

SolverQuat axisRotationDegrees(int axis, double degrees)
{
    const float radians = static_cast<float>(degrees / 180.0 * M_PI);
    const float h = radians * 0.5f;
    const float s = std::sin(h);
    SolverQuat q{std::cos(h), s * 0.0f, s * 0.0f, s * 0.0f};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

SolverQuat axisAngle(const SolverVec3 &axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return {std::cos(radians * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

float clampedAcos(float c)
{
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return std::acos(-1.0f);
    return std::acos(c);
}

float safeSqrt(float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }
