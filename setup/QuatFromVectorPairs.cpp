/*
 * Finds the rotation between two pairs of directions by completing each pair with its normal to a
 * frame of three. quatFromVectorPairs builds the measured frame as matrix rows, inverts it in
 * place with invertMatrix3, applies the inverse to the reference frame one component at a time and
 * hands the resulting map to matrixToQuat. The inversion decides success: when it fails, the
 * function returns before the output is written. Nothing is kept between calls.
 */
#include "QuatFromVectorPairs.h"

#include <cmath>
#include <utility>

namespace {

Vector3d widen(const std::array<float, 3> &v)
{
    return {double(v[0]), double(v[1]), double(v[2])};
}

Vector3d cross(const Vector3d &a, const Vector3d &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A zero vector becomes NaN, which the pivot search never picks, so the inverse fails.
Vector3d normalised(const Vector3d &v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

double &at(Matrix3 &m, int row, int column)
{
    return m[std::size_t(row * 3 + column)];
}

void swapRows(Matrix3 &m, int a, int b)
{
    for (int j = 0; j < 3; ++j)
        std::swap(at(m, a, j), at(m, b, j));
}

void swapColumns(Matrix3 &m, int a, int b)
{
    for (int i = 0; i < 3; ++i)
        std::swap(at(m, i, a), at(m, i, b));
}

} // namespace

// Each pass brings the largest remaining element to position k, k and eliminates with it, storing
// the inverse's columns in the places that become free. The swaps are recorded because they have
// to be undone at the end.
int invertMatrix3(Matrix3 &m)
{
    int pivotRow[3];
    int pivotColumn[3];
    for (int k = 0; k < 3; ++k) {
        double largest = 0.0;
        pivotRow[k] = k;
        pivotColumn[k] = k;
        // The search covers rows and columns from k on, since the earlier ones already hold their
        // pivots. On a tie the first element found stays, as the comparison is strict.
        for (int i = k; i < 3; ++i) {
            for (int j = k; j < 3; ++j) {
                const double magnitude = std::fabs(at(m, i, j));
                if (magnitude > largest) { // false for NaN: never a pivot
                    largest = magnitude;
                    pivotRow[k] = i;
                    pivotColumn[k] = j;
                }
            }
        }
        // A block of zeros or NaNs leaves the maximum at 0 and ends here as well.
        if (largest < 1e-4)
            return 0;
        if (pivotRow[k] != k)
            swapRows(m, k, pivotRow[k]);
        if (pivotColumn[k] != k)
            swapColumns(m, k, pivotColumn[k]);

        // The reciprocal goes in first because the row scaling uses it. The elimination then still
        // reads the old values of column k, so that column is rewritten last.
        at(m, k, k) = 1.0 / at(m, k, k);
        for (int j = 0; j < 3; ++j)
            if (j != k)
                at(m, k, j) *= at(m, k, k);
        for (int i = 0; i < 3; ++i)
            if (i != k)
                for (int j = 0; j < 3; ++j)
                    if (j != k)
                        at(m, i, j) -= at(m, k, j) * at(m, i, k);
        for (int i = 0; i < 3; ++i)
            if (i != k)
                at(m, i, k) = -(at(m, i, k) * at(m, k, k));
    }
    // Undoing runs backwards and crosswise: a column swap of the matrix is a row swap of its
    // inverse, and a row swap is a column swap.
    for (int k = 2; k >= 0; --k) {
        if (pivotColumn[k] != k)
            swapRows(m, k, pivotColumn[k]);
        if (pivotRow[k] != k)
            swapColumns(m, k, pivotRow[k]);
    }
    return 1;
}

void multiplyMatrix3Vector(const Matrix3 &m, const Vector3d &v, Vector3d &out)
{
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) {
            const double factor = m[std::size_t(i * 3 + j)];
            if (factor != 0.0 && v[std::size_t(j)] != 0.0)
                sum += factor * v[std::size_t(j)];
        }
        out[std::size_t(i)] = sum;
    }
}

void matrixToQuat(const Matrix3 &m, QuatXyzw &out)
{
    const double m00 = m[0], m01 = m[1], m02 = m[2];
    const double m10 = m[3], m11 = m[4], m12 = m[5];
    const double m20 = m[6], m21 = m[7], m22 = m[8];
    double x, y, z, w;
    // For a rotation this is 1 plus the trace, or 4w². A quarter turn about z gives 2, so s is
    // 0.354 and both w and z come out as 0.707.
    const double t = ((m00 + 1.0) + m11) + m22;
    if (t > 1e-8) {
        const double s = 0.5 / std::sqrt(t);
        w = 0.25 / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    } else if (m00 > m11 && m00 > m22) {
        // Near a half turn w is close to 0 and dividing by it would lose precision, so the largest
        // diagonal element selects the component to start from. A half turn about x has the
        // diagonal 1, -1, -1: s is 4 and x is 1.
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
        w = (m21 - m12) / s;
    } else if (m11 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        y = 0.25 * s;
        x = (m01 + m10) / s;
        z = (m12 + m21) / s;
        w = (m02 - m20) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        z = 0.25 * s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        w = (m10 - m01) / s;
    }
    // Rounding, or pairs that enclose different angles, leave the length off 1.
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    out = {x / length, y / length, z / length, w / length};
}

int quatFromVectorPairs(const std::array<float, 3> &a, const std::array<float, 3> &b, const std::array<float, 3> &c,
                        const std::array<float, 3> &d, QuatXyzw &out)
{
    const Vector3d measuredNormal = normalised(cross(widen(a), widen(b)));
    const Vector3d referenceNormal = normalised(cross(widen(c), widen(d)));
    const Vector3d a1 = normalised(widen(a));
    const Vector3d b1 = normalised(widen(b));
    const Vector3d c1 = normalised(widen(c));
    const Vector3d d1 = normalised(widen(d));

    // With a = x, b = y, c = y and d = -x this is the identity, and the map's rows become (0, -1,
    // 0), (1, 0, 0) and (0, 0, 1), a quarter turn about z.
    Matrix3 measured{a1[0], a1[1], a1[2], b1[0], b1[1], b1[2], measuredNormal[0], measuredNormal[1], measuredNormal[2]};
    if (!invertMatrix3(measured))
        return 0;

    // Row i of the map is A^-1 applied to the i-th components of the reference frame, so the
    // map is C (A^-1)^T: it carries a onto c, b onto d and the normals onto each other.
    Matrix3 map{};
    for (int i = 0; i < 3; ++i) {
        const Vector3d components{c1[std::size_t(i)], d1[std::size_t(i)], referenceNormal[std::size_t(i)]};
        Vector3d row{};
        multiplyMatrix3Vector(measured, components, row);
        for (int j = 0; j < 3; ++j)
            map[std::size_t(i * 3 + j)] = row[std::size_t(j)];
    }
    matrixToQuat(map, out);
    return 1;
}
