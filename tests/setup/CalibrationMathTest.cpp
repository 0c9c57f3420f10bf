/*
 * Tests the arithmetic of a calibration from the bottom up: first the rotation found from two
 * pairs of vectors and its matrix helpers, then the coordinate conversion, and last the sample
 * store that turns sensor frames into results in connection entries. Small builders make frames
 * and entries with known content, so the expected rotations can be worked out by hand. Failure
 * cases start from outputs with recognisable values, which shows whether a refused input left them
 * untouched. Rotations are mostly compared by their effect on vectors or without regard to sign.
 */
#include "device/SensorFrame.h"
#include "setup/CalibrationSamples.h"
#include "setup/QuatFromVectorPairs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V3 = std::array<float, 3>;

// Both quaternion types take x, y, z, w in this order, unlike the sensor frames below, which are
// given w first.
osg::Vec3d rotate(const QuatXyzw &q, const V3 &v)
{
    return osg::Quat(q[0], q[1], q[2], q[3]) * osg::Vec3d(v[0], v[1], v[2]);
}

void expectNear(const osg::Vec3d &actual, const V3 &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected[0], tolerance);
    EXPECT_NEAR(actual.y(), expected[1], tolerance);
    EXPECT_NEAR(actual.z(), expected[2], tolerance);
}

// Same rotation: q and -q are one rotation.
void expectSameRotation(const osg::Quat &a, const osg::Quat &b, double tolerance = 1e-6)
{
    // Dividing by both lengths lets quaternions that are not quite unit length be compared. The
    // result is the cosine of half the angle between the rotations, so a tolerance of 1e-6 allows
    // about 0.16° of difference.
    const double dot = (a.x() * b.x() + a.y() * b.y() + a.z() * b.z() + a.w() * b.w()) / (a.length() * b.length());
    EXPECT_NEAR(std::fabs(dot), 1.0, tolerance) << "a " << a.x() << ' ' << a.y() << ' ' << a.z() << ' ' << a.w()
                                                << " b " << b.x() << ' ' << b.y() << ' ' << b.z() << ' ' << b.w();
}

struct PairCase
{
    // a and b are the measured vectors, c and d the reference directions they should be carried
    // onto.
    V3 a, b, c, d;
};

class QuatFromVectorPairsTest : public ::testing::TestWithParam<PairCase>
{
};

// Whatever the lengths and the angles, the result carries a onto c and the normal of (a, b)
// onto that of (c, d); for perpendicular pairs, b onto d as well.
TEST_P(QuatFromVectorPairsTest, CarriesMeasuredDirectionsOntoReferenceDirections)
{
    const PairCase &pair = GetParam();
    // Filled with a value no rotation has, so a call that reports success without writing its
    // output fails the checks below.
    QuatXyzw q{9, 9, 9, 9};
    ASSERT_EQ(quatFromVectorPairs(pair.a, pair.b, pair.c, pair.d, q), 1);
    // A rotation keeps lengths, so the vectors are brought to length 1 before they are compared;
    // one case carries a vector of length 3 onto one of length 7.
    const auto unit = [](const V3 &v) {
        const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return V3{v[0] / n, v[1] / n, v[2] / n};
    };
    expectNear(rotate(q, unit(pair.a)), unit(pair.c), 1e-6);
    // This may be asserted only because both pairs in each listed case are perpendicular; a new
    // case with a slanted pair would fail here.
    expectNear(rotate(q, unit(pair.b)), unit(pair.d), 1e-6);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-12);
}

// The second case is the identity and the last a half turn about z, where w is 0; the third has
// the same directions as the first with other lengths.
INSTANTIATE_TEST_SUITE_P(Pairs, QuatFromVectorPairsTest,
                         ::testing::Values(PairCase{{1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}},
                                           PairCase{{0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
                                           PairCase{{3, 0, 0}, {0, 0, 0.25f}, {0, 0, 7}, {0, -2, 0}},
                                           PairCase{{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}, {1, 0, 0}},
                                           PairCase{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}));

TEST(QuatFromVectorPairs, KnownResultsAndFailures)
{
    QuatXyzw q{};
    // x goes to z, y to -x and z to -y, so the matrix has trace 0 and w = sqrt(0 + 1) / 2 = 0.5, a
    // turn of 120°.
    ASSERT_EQ(quatFromVectorPairs({1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}, q), 1);
    EXPECT_NEAR(q[0], 0.5, 1e-12);
    EXPECT_NEAR(q[1], -0.5, 1e-12);
    EXPECT_NEAR(q[2], 0.5, 1e-12);
    EXPECT_NEAR(q[3], 0.5, 1e-12);

    ASSERT_EQ(quatFromVectorPairs({0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, q), 1);
    EXPECT_NEAR(q[3], 1.0, 1e-12);

    // Parallel, nearly parallel and zero measured vectors fail and leave the output alone.
    for (const auto &[a, b] : {std::pair<V3, V3>{{1, 0, 0}, {2, 0, 0}}, std::pair<V3, V3>{{1, 0, 0}, {1, 1e-6f, 0}},
                               std::pair<V3, V3>{{0, 0, 0}, {0, 1, 0}}}) {
        QuatXyzw untouched{1, 2, 3, 4};
        EXPECT_EQ(quatFromVectorPairs(a, b, {0, 0, 1}, {0, 1, 0}, untouched), 0);
        EXPECT_EQ(untouched, (QuatXyzw{1, 2, 3, 4}));
    }
}

TEST(QuatFromVectorPairs, MatrixHelpers)
{
    Matrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(invertMatrix3(identity), 1);
    EXPECT_EQ(identity, (Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    // A permuted, scaled matrix needs row and column swaps on the way.
    Matrix3 m{0, 2, 0, 0, 0, 4, 0.5, 0, 0};
    ASSERT_EQ(invertMatrix3(m), 1);
    // Read by rows, m sends (x, y, z) to (2y, 4z, x / 2), so its inverse sends (a, b, c) to (2c, a
    // / 2, b / 4).
    const Matrix3 expected{0, 0, 2, 0.5, 0, 0, 0, 0.25, 0};
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(m[k], expected[k], 1e-12) << k;

    // The determinant is 5e-5, not zero, yet the matrix must count as singular: the limit is a
    // small threshold, not exact zero.
    Matrix3 singular{1, 0, 0, 0, 1, 0, 0, 0, 5e-5};
    EXPECT_EQ(invertMatrix3(singular), 0);

    // 180° about x: the trace branch cannot be used.
    QuatXyzw q{};
    // The trace is 1 - 1 - 1 = -1, so w = sqrt(-1 + 1) / 2 = 0 and cannot serve as a divisor. The
    // three calls put the largest diagonal element on x, y and z in turn.
    matrixToQuat({1, 0, 0, 0, -1, 0, 0, 0, -1}, q);
    EXPECT_EQ(q, (QuatXyzw{1, 0, 0, 0}));
    matrixToQuat({-1, 0, 0, 0, 1, 0, 0, 0, -1}, q);
    EXPECT_EQ(q, (QuatXyzw{0, 1, 0, 0}));
    matrixToQuat({-1, 0, 0, 0, -1, 0, 0, 0, 1}, q);
    EXPECT_EQ(q, (QuatXyzw{0, 0, 1, 0}));

    Vector3d out{};
    // Infinity times 0 would be NaN in plain arithmetic, so the expected 0 in the second row needs
    // terms with a zero vector component to be left out.
    multiplyMatrix3Vector({0, 1, 0, INFINITY, 0, 0, 0, 0, 2}, {0, 3, 4}, out);
    EXPECT_EQ(out, (Vector3d{3, 0, 8}));
}

TEST(CalculateCoordConvert, PatternsAndFailure)
{
    // Patterns 1 to 3 each have their own second axis; 0 and the out-of-range 7 both give -x.
    const std::pair<int, V3> patterns[] = {
        {1, {0, -1, 0}}, {2, {0, 1, 0}}, {3, {1, 0, 0}}, {0, {-1, 0, 0}}, {7, {-1, 0, 0}}};
    for (const auto &[pattern, second] : patterns) {
        osg::Quat q;
        ASSERT_EQ(calculateCoordConvert({0, 0, 1}, {1, 0, 0}, pattern, q), 1) << pattern;
        const osg::Vec3d i = q * osg::Vec3d(1, 0, 0);
        const osg::Vec3d z = q * osg::Vec3d(0, 0, 1);
        expectNear(i, {0, 0, 1}, 1e-6);
        expectNear(z, second, 1e-6);
    }
    // The Z vector need not be perpendicular: only its part across i counts.
    osg::Quat q;
    ASSERT_EQ(calculateCoordConvert({0.5f, 0, 2}, {3, 0, 0}, 1, q), 1);
    expectNear(q * osg::Vec3d(0, 0, 1), {0, -1, 0}, 1e-6);

    osg::Quat untouched(1, 2, 3, 4);
    EXPECT_EQ(calculateCoordConvert({1, 0, 0}, {2, 0, 0}, 1, untouched), 0);
    EXPECT_EQ(untouched, osg::Quat(1, 2, 3, 4));
}

// Builds a frame of suit 5: the suit number sits above the low byte of the package word and the
// node in it. The quaternion is given w first, and the 12 bytes copied into the vector are its
// three floats.
SensorFrame frameOf(int node, std::array<float, 4> wxyz, V3 reference, float heading, uint8_t magnetic)
{
    SensorFrame frame{};
    frame.packageWord = (5u << 8) | uint32_t(node);
    frame.setQuaternion(wxyz);
    std::memcpy(reinterpret_cast<char *>(&frame) + offsetof(SensorFrame, vectorA), reference.data(), 12);
    frame.angle = heading;
    frame.magnetic = magnetic;
    return frame;
}

// The file rotation is deliberately not the identity, so a test can tell a reset or recomputed
// value from one that was left alone.
ModelConnection::Entry entryFor(int node, const char *bone, int pattern)
{
    ModelConnection::Entry entry;
    entry.sensorType = uint32_t(node + 1);
    entry.connectedBone = QString::fromLatin1(bone);
    entry.rotationpattern = pattern;
    entry.fileRotation = osg::Quat(0.1, 0.2, 0.3, 0.927);
    return entry;
}

TEST(CalibrationSamples, HeadingOffsetFromTheMeanHeading)
{
    struct Case
    {
        std::vector<float> headings;
        float meanDegrees;
    };
    // Headings across the wrap are averaged as neighbouring angles. -170, 170 and 160 count as
    // 190, 170 and 160, so 520 / 3 = 173.33; 170, -160 and -150 count as 170, 200 and 210, so 580
    // / 3 = 193.33, which is -166.67.
    const Case cases[] = {
        {{180.0f}, 180.0f},
        {{90.0f}, 90.0f},
        {{88.0f, 92.0f}, 90.0f},
        // The arithmetic mean, not the mean direction on the circle (29.68°).
        {{10.0f, 20.0f, 60.0f}, 30.0f},
        {{-100.0f, -120.0f, -170.0f}, -130.0f},
        // Either side of the wrap: the plain mean (0°) would turn the node round by 180°.
        {{179.0f, -179.0f, 179.0f, -179.0f}, 180.0f},
        {{-179.0f, 179.0f}, 180.0f},
        {{-170.0f, 170.0f, 160.0f}, 173.33333f},
        {{170.0f, -160.0f, -150.0f}, -166.66667f},
    };
    for (const Case &c : cases) {
        CalibrationSamples samples;
        for (float h : c.headings)
            samples.addSample(CalibrationSamples::Pose::I, frameOf(3, {1, 0, 0, 0}, {0, 0, 1}, h, 0));
        // Averaging is tried on a copy, so that finishIPose below still receives the raw headings
        // and has to average them itself.
        CalibrationSamples averaged = samples;
        averaged.averagePoseSamples();
        ASSERT_EQ(averaged.m_headingSamples[3].size(), 1u);
        EXPECT_NEAR(averaged.m_headingSamples[3].front(), c.meanDegrees, 1e-4) << c.headings.front();

        // The offset turns the mean heading to 180°, the heading facing the view.
        ModelConnection::Entry entry = entryFor(3, "LeftShoulder", 0);
        samples.finishIPose({&entry});
        // A mean of 90° needs a further 90° about z. For -130° the formula gives 310°, which is
        // the same rotation as -50°, hence the comparison that ignores sign.
        expectSameRotation(entry.fileRotation, osg::Quat(osg::DegreesToRadians(180.0 - c.meanDegrees), osg::Z_AXIS),
                           1e-5);
    }

    // Without headings the offset is reset, not kept from the file.
    CalibrationSamples none;
    ModelConnection::Entry entry = entryFor(3, "LeftShoulder", 0);
    none.finishIPose({&entry});
    EXPECT_EQ(entry.fileRotation, osg::Quat());
}

TEST(CalibrationSamples, ZAndIPoseResultsPerEntry)
{
    CalibrationSamples samples;
    samples.addSample(CalibrationSamples::Pose::Z, frameOf(0, {1, 0, 0, 0}, {0, 0, 1}, 0, 0));
    samples.addSample(CalibrationSamples::Pose::Z, frameOf(0, {1, 0, 0, 0}, {0, 0, 3}, 0, 0));
    ModelConnection::Entry sampled = entryFor(0, "Hips", 1);
    ModelConnection::Entry unsampled = entryFor(1, "Spine3", 1);
    unsampled.zPoseVector = {7, 8, 9};
    samples.finishZPose({&sampled, &unsampled});
    // The mean of lengths 1 and 3 is kept as 2, not normalised. The entry without samples keeps
    // the vector it had.
    EXPECT_EQ(sampled.zPoseVector, (V3{0, 0, 2}));
    EXPECT_EQ(unsampled.zPoseVector, (V3{7, 8, 9}));
    samples.clearVectors();

    const float h = std::sqrt(0.5f);
    samples.addSample(CalibrationSamples::Pose::I, frameOf(0, {1, 0, 0, 0}, {1, 0, 0}, 0, 0));
    // A quarter turn about z, w first; the reading expected below is the same rotation in x, y, z,
    // w order.
    samples.addSample(CalibrationSamples::Pose::I, frameOf(0, {h, 0, 0, h}, {1, 0, 0}, 0, 0));
    samples.finishIPose({&sampled, &unsampled});
    // The last orientation, and the conversion that turns i onto +z and z onto the second axis.
    EXPECT_EQ(sampled.poseReading, osg::Quat(0, 0, h, h));
    expectNear(sampled.coordConversion * osg::Vec3d(1, 0, 0), {0, 0, 1}, 1e-6);
    expectNear(sampled.coordConversion * osg::Vec3d(0, 0, 1), {0, -1, 0}, 1e-6);
    EXPECT_TRUE(samples.m_quatSamples.empty());

    // An I pose without vector samples converts from the I vector of an earlier calibration.
    unsampled.iPoseVector = {0, 1, 0};
    unsampled.zPoseVector = {0, 0, 1};
    samples.finishIPose({&unsampled});
    expectNear(unsampled.coordConversion * osg::Vec3d(0, 1, 0), {0, 0, 1}, 1e-6);
}

TEST(CalibrationSamples, ArmPoseUsesTheLiveBoneFormula)
{
    CalibrationSamples samples;
    const std::array<float, 4> q{0.9f, 0.1f, -0.3f, 0.2f};
    samples.addSample(CalibrationSamples::Pose::T, frameOf(8, q, {}, 0, 0));
    samples.addSample(CalibrationSamples::Pose::T, frameOf(1, {0.8f, 0.6f, 0, 0}, {}, 0, 0));
    ModelConnection::Entry rightArm = entryFor(8, "RightArm", 0);
    rightArm.poseReading = osg::Quat(0.2, 0.1, 0.0, 0.97);
    ModelConnection::Entry spine = entryFor(1, "Spine3", 2);
    spine.coordConversion = osg::Quat(0.0, 0.38, 0.0, 0.92);
    // Shares node 8, and so its samples, with the right arm. Were the segment chosen by node
    // instead of bone name, this entry could replace the arm's result.
    ModelConnection::Entry notAnArm = entryFor(8, "Head", 0);

    const ArmPose pose = samples.computeArmPoseQuats({&rightArm, &spine, &notAnArm});
    // The sample goes through the same formula as a live frame of that entry.
    const osg::Quat live = ModelConnection::boneRotation(rightArm, osg::Quat(q[1], q[2], q[3], q[0]));
    expectSameRotation(osg::Quat(pose[1].x, pose[1].y, pose[1].z, pose[1].w), live);
    const osg::Quat spineLive = ModelConnection::boneRotation(spine, osg::Quat(0.6, 0, 0, 0.8));
    expectSameRotation(osg::Quat(pose[0].x, pose[0].y, pose[0].z, pose[0].w), spineLive);
    // Segments without samples are four zeros.
    for (std::size_t k : {2u, 3u, 4u})
        EXPECT_TRUE(pose[k].w == 0 && pose[k].x == 0 && pose[k].y == 0 && pose[k].z == 0) << k;
}

TEST(CalibrationSamples, LatestMagneticFlagDecides)
{
    CalibrationSamples samples;
    samples.addSample(CalibrationSamples::Pose::Z, frameOf(4, {1, 0, 0, 0}, {0, 0, 1}, 0, 1));
    samples.addSample(CalibrationSamples::Pose::Z, frameOf(2, {1, 0, 0, 0}, {0, 0, 1}, 0, 1));
    samples.addSample(CalibrationSamples::Pose::I, frameOf(4, {1, 0, 0, 0}, {0, 0, 1}, 0, 0));
    EXPECT_EQ(samples.disturbedNodes(), std::vector<int>{2});
}

} // namespace
