#pragma once

#include <osg/Quat>

#include <array>

// Rotation matrix of a quaternion, row by row (v' = R v). A quaternion longer than 1 is
// normalised first; the zero quaternion gives the identity.
[[nodiscard]] std::array<double, 9> quatToRotationMatrix(const osg::Quat &q);

// Euler angles in degrees for the axis order 0 "XYZ", 1 "XZY", 2 "YXZ", 3 "YZX", 4 "ZXY",
// 5 "ZYX", returned in that channel order; (0, 0, 0) for any other order. The middle angle's
// asin argument is clamped to [-1, 1], so a rounding past it gives +-90, never NaN.
[[nodiscard]] std::array<float, 3> quatToEulerDegrees(const osg::Quat &q, int order);

// X, Y, Z angles in degrees of R = Rz * Ry * Rx, with the asin argument clamped.
[[nodiscard]] std::array<float, 3> quatToEulerXyzDegrees(const osg::Quat &q);
