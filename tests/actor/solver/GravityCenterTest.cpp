/*
 * Checks the centre of mass computed from a list of 20 joint positions. One test shifts a whole
 * body and expects the centre to shift equally, one raises a single joint to expose the weights
 * behind the result, and one passes too few joints. The calculator also keeps the centre of each
 * segment from its last calculation, which the weight test reads after calling calculate().
 */
#include "SolverTestSupport.h"

#include "actor/solver/GravityCenter.h"

namespace {
// A standing body, roughly: joints in the order of the calculator's joint list.
std::vector<SolverVec3> standingJoints()
{
    // Metres with z up; index 0 is the hips, which the weight test relies on when it raises
    // joints[0].
    return {{0.0f, 0.0f, 0.95f},   {0.0f, 0.0f, 1.3f},   {0.0f, 0.0f, 1.5f},    {0.0f, 0.0f, 1.75f},
            {0.18f, 0.0f, 1.45f},  {0.2f, 0.0f, 1.17f},  {0.22f, 0.0f, 0.92f},  {0.23f, 0.0f, 0.75f},
            {-0.18f, 0.0f, 1.45f}, {-0.2f, 0.0f, 1.17f}, {-0.22f, 0.0f, 0.92f}, {-0.23f, 0.0f, 0.75f},
            {0.1f, 0.0f, 0.92f},   {0.1f, 0.02f, 0.5f},  {0.1f, 0.0f, 0.08f},   {0.1f, -0.12f, 0.0f},
            {-0.1f, 0.0f, 0.92f},  {-0.1f, 0.02f, 0.5f}, {-0.1f, 0.0f, 0.08f},  {-0.1f, -0.12f, 0.0f}};
}

SolverVec3 centreOf(const std::vector<SolverVec3> &joints)
{
    SolverVec3 c;
    GravityCenter calculator;
    EXPECT_TRUE(calculator.calculate(joints, c));
    return c;
}
} // namespace

TEST(GravityCenter, MovesWithTheBody)
{
    const std::vector<SolverVec3> body = standingJoints();
    const SolverVec3 base = centreOf(body);
    for (const SolverVec3 shift : {SolverVec3{1.5f, -2.25f, 0.75f}, SolverVec3{-30.0f, 12.0f, 0.0f}}) {
        std::vector<SolverVec3> moved = body;
        for (SolverVec3 &j : moved)
            j = j + shift;
        // Float rounding grows with the coordinates, so the tolerance does too: the first shift is
        // about 2.8 long and allows 0.000038, the second about 32.3 and allows 0.00033.
        expectNear(centreOf(moved), base + shift, 1e-5f * (1.0f + length(shift)));
    }
    // All joints at one point: the centre is that point.
    expectNear(centreOf(std::vector<SolverVec3>(20, SolverVec3{2.0f, -1.0f, 0.5f})), {2.0f, -1.0f, 0.5f}, 1e-6f);
}

TEST(GravityCenter, WeighsSegmentsByTheirTable)
{
    // Only the hips raised: the trunk segment's centre sits 44.6 % of the way down from the hips.
    std::vector<SolverVec3> joints(20);
    joints[0] = {0.0f, 0.0f, 1.0f};
    GravityCenter calculator;
    SolverVec3 c;
    ASSERT_TRUE(calculator.calculate(joints, c));
    // The divisor is the table's sum, 100.01: the result is 0.122549, where 100 would give
    // 0.122561, a gap twelve times the tolerance.
    expectNear(c, {0.0f, 0.0f, 27.48f * 0.446f / 100.01f}, 1e-6f);
    expectNear(calculator.segments()[0].centre, {0.0f, 0.0f, 0.446f}, 1e-6f);
    expectNear(calculator.segments()[1].centre, {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(GravityCenter, RefusesShortJointList)
{
    GravityCenter calculator;
    // The nines are a mark that shows whether a refused call wrote to the result; 19 joints is one
    // short.
    SolverVec3 c{9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(calculator.calculate(std::vector<SolverVec3>(19), c));
    expectNear(c, {9.0f, 9.0f, 9.0f}, 0.0f);
}
