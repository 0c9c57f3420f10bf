#pragma once

// Single-precision vector and quaternion arithmetic of the position solver. Every operation
// is spelt out in a fixed order so that a solve gives the same bits on every run.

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

SolverVec3 operator+(const SolverVec3 &a, const SolverVec3 &b);
SolverVec3 operator-(const SolverVec3 &a, const SolverVec3 &b);
SolverVec3 operator*(const SolverVec3 &a, float s);
SolverVec3 operator/(const SolverVec3 &a, float s);
float dot(const SolverVec3 &a, const SolverVec3 &b);
float length(const SolverVec3 &a);

// Hamilton product: applies b first, then a.
SolverQuat operator*(const SolverQuat &a, const SolverQuat &b);
SolverQuat conj(const SolverQuat &q);
float dot(const SolverQuat &a, const SolverQuat &b);
// R(q)·v with the rotation matrix of q (q is not normalised first).
SolverVec3 rotate(const SolverQuat &q, const SolverVec3 &v);
// Rᵀ(q)·v, the inverse rotation of a unit q.
SolverVec3 rotateInverse(const SolverQuat &q, const SolverVec3 &v);
// Rotation of `degrees` about x (axis 0), y (1) or z (2); the half angle is formed as the
// solver's table needs it (radians in double, rounded to float, halved in float).
SolverQuat axisRotationDegrees(int axis, double degrees);
// Rotation of `radians` about a unit axis.
SolverQuat axisAngle(const SolverVec3 &axis, float radians);

// Inverse cosine and square root that rounding cannot push out of their domain.
float clampedAcos(float c);
float safeSqrt(float v);
