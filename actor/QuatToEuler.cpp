/*
 * Converts quaternions to rotation matrices and Euler angles. The order-selectable version builds
 * the matrix and reads three angles from it, while the XYZ version computes the few elements it
 * needs straight from the quaternion. Both shrink an overlong quaternion first and work in double
 * precision until the final conversion to degrees.
 */
#include "actor/QuatToEuler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Xyzw
{
    double x, y, z, w;
};

Xyzw normalisedIfLong(const osg::Quat &q)
{
    Xyzw v{q.x(), q.y(), q.z(), q.w()};
    const double n = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    if (n > 1.0) {
        const double len = std::sqrt(n);
        v = {v.x / len, v.y / len, v.z / len, v.w / len};
    }
    return v;
}

float degrees(double radians)
{
    // Narrowing comes first, so the scaling runs in single precision; moving the cast can change
    // the last digits.
    return static_cast<float>(radians) * 180.0f / static_cast<float>(pi);
}

} // namespace

std::array<double, 9> quatToRotationMatrix(const osg::Quat &q)
{
    const auto [x, y, z, w] = normalisedIfLong(q);
    const double sum = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets a short quaternion give a true rotation: (0, 0, 0.5,
    // 0.5) has sum 0.5 and s 4, so R(0, 1) is -1, a quarter turn about Z.
    const double s = sum == 0.0 ? 0.0 : 2.0 / sum;
    return {1 - s * (y * y + z * z), s * (x * y - z * w),     s * (x * z + y * w),
            s * (x * y + z * w),     1 - s * (x * x + z * z), s * (y * z - x * w),
            s * (x * z - y * w),     s * (y * z + x * w),     1 - s * (x * x + y * y)};
}

std::array<float, 3> quatToEulerDegrees(const osg::Quat &q, int order)
{
    std::array<double, 9> m = quatToRotationMatrix(q);
    // Near a middle angle of 90 degrees both atan2 arguments can be rounding noise, which would
    // yield an arbitrary angle; as zeros they yield 0.
    for (double &v : m) {
        if (std::fabs(v) < 1e-8)
            v = 0.0;
    }
    const auto R = [&m](int r, int c) { return m[static_cast<std::size_t>(r * 3 + c)]; };
    // Rounding can push a quarter turn's sine just past 1, where asin has no value.
    const auto asinClamped = [](double v) { return std::asin(std::clamp(v, -1.0, 1.0)); };
    double a = 0, b = 0, c = 0;
    // clang-format off
    switch (order) {
    // For 30 degrees about X, R(1, 2) is -0.5 and R(2, 2) about 0.866, so a is 30 degrees and the
    // others are 0.
    case 0: a = std::atan2(-R(1, 2), R(2, 2)); b = asinClamped(R(0, 2)); c = std::atan2(-R(0, 1), R(0, 0)); break;
    case 1: a = std::atan2(R(2, 1), R(1, 1)); b = asinClamped(-R(0, 1)); c = std::atan2(R(0, 2), R(0, 0)); break;
    case 2: a = std::atan2(R(0, 2), R(2, 2)); b = asinClamped(-R(1, 2)); c = std::atan2(R(1, 0), R(1, 1)); break;
    case 3: a = std::atan2(-R(2, 0), R(0, 0)); b = asinClamped(R(1, 0)); c = std::atan2(-R(1, 2), R(1, 1)); break;
    case 4: a = std::atan2(-R(0, 1), R(1, 1)); b = asinClamped(R(2, 1)); c = std::atan2(-R(2, 0), R(2, 2)); break;
    case 5: a = std::atan2(R(1, 0), R(0, 0)); b = asinClamped(-R(2, 0)); c = std::atan2(R(2, 1), R(2, 2)); break;
    default: return {0.0f, 0.0f, 0.0f};
    }
    // clang-format on
    return {degrees(a), degrees(b), degrees(c)};
}

std::array<float, 3> quatToEulerXyzDegrees(const osg::Quat &q)
{
    const auto [x, y, z, w] = normalisedIfLong(q);
    // For a unit quaternion these are the elements order 5 reads, returned X first, but small
    // values are not zeroed here.
    const double rx = std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z);
    const double ry = -std::asin(std::clamp(2 * (x * z - w * y), -1.0, 1.0));
    const double rz = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
    return {degrees(rx), degrees(ry), degrees(rz)};
}
