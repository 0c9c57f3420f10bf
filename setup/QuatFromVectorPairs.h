#pragma once

#include <array>

// The rotation that carries two measured directions onto two reference directions (the triad
// method), in double precision. Matrices are 3 x 3, row by row, acting on column vectors;
// quaternions are x, y, z, w and rotate as q v q* (OpenSceneGraph's convention).
using Matrix3 = std::array<double, 9>;
using Vector3d = std::array<double, 3>;
using QuatXyzw = std::array<double, 4>;

// 1 with `out` turning the direction of a into that of c and of b into that of d; 0 with `out`
// untouched when a and b are parallel, nearly so or of zero length.
int quatFromVectorPairs(const std::array<float, 3> &a, const std::array<float, 3> &b, const std::array<float, 3> &c,
                        const std::array<float, 3> &d, QuatXyzw &out);

// Gauss-Jordan with full pivoting, in place. 0 when a pivot is below 1e-4 (the matrix is then
// partly transformed and must not be used).
int invertMatrix3(Matrix3 &m);

// out = M v; a term with a zero factor is skipped, so a zero never meets an infinity or a NaN.
void multiplyMatrix3Vector(const Matrix3 &m, const Vector3d &v, Vector3d &out);

// The unit quaternion of a rotation matrix (of the best fit when the matrix is not a rotation).
void matrixToQuat(const Matrix3 &m, QuatXyzw &out);
