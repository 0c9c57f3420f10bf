/*
 * Checks the conversion of quaternions to Euler angles in three ways. A table compares known turns
 * with their angles, a general rotation is rebuilt from the angles of all six orders, and edge
 * cases cover rounding past one and the zero quaternion. Throughout, the angles come in channel
 * order, so the first angle belongs to the first axis of the order's name and not necessarily to
 * X.
 */
#include "actor/QuatToEuler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so (0, 0, s45, s45) is a turn
// of 90 degrees about Z.
constexpr double s45 = 0.70710678118654752440;

// The order runs from 0 to 5 as XYZ, XZY, YXZ, YZX, ZXY, ZYX. The expected angles follow those
// letters: 90 degrees about Z is {0, 0, 90} in order 0 but {90, 0, 0} in order 4.
struct EulerCase
{
    const char *label;
    osg::Quat q;
    int order;
    std::array<float, 3> expected;
};

class QuatToEulerOrders : public testing::TestWithParam<EulerCase>
{
};

TEST_P(QuatToEulerOrders, AnglesInChannelOrder)
{
    const auto &c = GetParam();
    const auto angles = quatToEulerDegrees(c.q, c.order);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(angles[i], c.expected[i], 1e-4) << c.label << " angle " << i;
}

// A zero quaternion and the orders 6 and -1, just outside the range, must give three zeros. The
// tests are named by index because the labels contain spaces and commas, which GoogleTest does not
// accept in names.
INSTANTIATE_TEST_SUITE_P(Table, QuatToEulerOrders,
                         testing::Values(EulerCase{"identity XYZ", osg::Quat(0, 0, 0, 1), 0, {0, 0, 0}},
                                         EulerCase{"identity ZYX", osg::Quat(0, 0, 0, 1), 5, {0, 0, 0}},
                                         EulerCase{"90 about Z, XYZ", osg::Quat(0, 0, s45, s45), 0, {0, 0, 90}},
                                         EulerCase{"90 about Z, ZXY", osg::Quat(0, 0, s45, s45), 4, {90, 0, 0}},
                                         EulerCase{"90 about Z, ZYX", osg::Quat(0, 0, s45, s45), 5, {90, 0, 0}},
                                         EulerCase{"90 about X, YXZ", osg::Quat(s45, 0, 0, s45), 2, {0, 90, 0}},
                                         EulerCase{"-90 about Y, YZX", osg::Quat(0, -s45, 0, s45), 3, {-90, 0, 0}},
                                         EulerCase{"90 about Y, XZY", osg::Quat(0, s45, 0, s45), 1, {0, 0, 90}},
                                         EulerCase{
                                             "long quaternion is normalised", osg::Quat(0, 0, 0, 2), 0, {0, 0, 0}},
                                         EulerCase{"zero quaternion", osg::Quat(0, 0, 0, 0), 3, {0, 0, 0}},
                                         EulerCase{"order 6", osg::Quat(0, 0, s45, s45), 6, {0, 0, 0}},
                                         EulerCase{"order -1", osg::Quat(0, 0, s45, s45), -1, {0, 0, 0}}),
                         [](const testing::TestParamInfo<EulerCase> &info) { return std::to_string(info.index); });

// Each order's angles rebuild the rotation: R = R1 R2 R3 in channel order (R3 acts first).
TEST(QuatToEuler, EveryOrderRebuildsAGeneralRotation)
{
    // Turns about all three axes with different angles, so that exchanging two axes or a sign
    // changes the result.
    const osg::Quat q = osg::Quat(0.3, osg::Vec3d(1, 0, 0)) * osg::Quat(-0.7, osg::Vec3d(0, 1, 0))
                        * osg::Quat(1.1, osg::Vec3d(0, 0, 1));
    const osg::Vec3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Row is the order, column the channel, value the axis: row 4 is {2, 0, 1}, that is Z, X, Y.
    const int channelAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const osg::Vec3d probe(0.2, -0.5, 0.9);
    for (int order = 0; order < 6; ++order) {
        const auto a = quatToEulerDegrees(q, order);
        const auto elementary = [&](int i) {
            return osg::Quat(osg::DegreesToRadians(double(a[i])), axes[channelAxes[order][i]]);
        };
        // osg's p * q applies p first.
        const osg::Quat composed = elementary(2) * elementary(1) * elementary(0);
        // Compares a turned vector and not the quaternions, because q and -q are the same rotation
        // but differ in every component.
        EXPECT_NEAR(((composed * probe) - (q * probe)).length(), 0.0, 1e-5) << "order " << order;
    }
}

TEST(QuatToEuler, RoundingPastOneIsClampedToNinetyDegrees)
{
    // Normalising this near-90-degree turn about Y pushes R(0,2) just above 1.
    const osg::Quat q(-3.493086902480074e-10, 0.4776436038498909, 3.493086902480074e-10, 0.47764360365875913);
    // Index 2 is row 0, column 2 of the row-major matrix. The check proves that the input really
    // exceeds 1; asin would return NaN for it, so exactly 90 is only reached by clamping.
    EXPECT_GT(quatToRotationMatrix(q)[2], 1.0);
    EXPECT_EQ(quatToEulerDegrees(q, 0)[1], 90.0f);
    // A 90-degree turn about Y whose asin argument rounds to -1.0000000000000002: clamped.
    EXPECT_EQ(quatToEulerXyzDegrees(osg::Quat(0, s45, 0, s45))[1], 90.0f);

    EXPECT_EQ(quatToEulerXyzDegrees(osg::Quat(0, 0, 0, 1)), (std::array<float, 3>{0, 0, 0}));
    EXPECT_NEAR(quatToEulerXyzDegrees(osg::Quat(s45, 0, 0, s45))[0], 90.0f, 1e-4);
    EXPECT_NEAR(quatToEulerXyzDegrees(osg::Quat(0, 0, s45, s45))[2], 90.0f, 1e-4);
}

TEST(QuatToEuler, RotationMatrixOfZeroIsIdentity)
{
    // A zero quaternion has no length to divide by, so the identity is expected instead of NaN
    // entries.
    const auto m = quatToRotationMatrix(osg::Quat(0, 0, 0, 0));
    EXPECT_EQ(m, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

} // namespace
