#pragma once

#include <cmath>

// Single-precision vector and quaternion arithmetic of the position solver. Every operation
// is spelt out in a fixed order so that a solve gives the same bits on every run. The small
// operations are inline: a solve calls them thousands of times a frame, and since the build
// never contracts or reorders floating-point operations, inlining changes no bit.

struct SolverVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Unit quaternion stored w, x, y, z.
struct SolverQuat
{
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline SolverVec3 operator+(const SolverVec3 &a, const SolverVec3 &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline SolverVec3 operator-(const SolverVec3 &a, const SolverVec3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline SolverVec3 operator*(const SolverVec3 &a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline SolverVec3 operator/(const SolverVec3 &a, float s)
{
    return {a.x / s, a.y / s, a.z / s};
}
inline float dot(const SolverVec3 &a, const SolverVec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float length(const SolverVec3 &a)
{
    return std::sqrt(dot(a, a));
}

// Hamilton product: applies b first, then a.
inline SolverQuat operator*(const SolverQuat &a, const SolverQuat &b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

inline SolverQuat conj(const SolverQuat &q)
{
    return {q.w, -q.x, -q.y, -q.z};
}
inline float dot(const SolverQuat &a, const SolverQuat &b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

// The rotation matrix of q (q is not normalised first), row by row.
struct SolverMatrix3
{
    float m[3][3];
};

inline SolverMatrix3 matrixOf(const SolverQuat &q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    return {{{1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * (x * y - w * z), 2.0f * (x * z + w * y)},
             {2.0f * (x * y + w * z), 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * (y * z - w * x)},
             {2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * x * x - 2.0f * y * y}}};
}

// R(q)·v with the rotation matrix of q (q is not normalised first).
inline SolverVec3 rotate(const SolverQuat &q, const SolverVec3 &v)
{
    const SolverMatrix3 r = matrixOf(q);
    return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z, r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
            r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

// Rᵀ(q)·v, the inverse rotation of a unit q.
inline SolverVec3 rotateInverse(const SolverQuat &q, const SolverVec3 &v)
{
    const SolverMatrix3 r = matrixOf(q);
    return {r.m[0][0] * v.x + r.m[1][0] * v.y + r.m[2][0] * v.z, r.m[0][1] * v.x + r.m[1][1] * v.y + r.m[2][1] * v.z,
            r.m[0][2] * v.x + r.m[1][2] * v.y + r.m[2][2] * v.z};
}

// Rotation of `degrees` about x (axis 0), y (1) or z (2); the half angle is formed as the
// solver's table needs it (radians in double, rounded to float, halved in float).
SolverQuat axisRotationDegrees(int axis, double degrees);

// Inverse cosine and square root that rounding cannot push out of their domain.
float clampedAcos(float c);
float safeSqrt(float v);
