#include "SolverTestSupport.h"

namespace {
// Positions of fields in the saved float list.
constexpr std::size_t jointZ(std::size_t segment)
{
    return 21 * segment + 20;
}
constexpr std::size_t previousJointZ(std::size_t segment)
{
    return 21 * segment + 17;
}
constexpr std::size_t kPreviousLeftHeelZ = 491, kPreviousRightHeelZ = 494;
constexpr std::size_t kLeftHeelZ = 497, kRightHeelZ = 500;
constexpr std::size_t kLeftToeTipZ = 503, kRightToeTipZ = 506;
constexpr std::size_t kSupportIsLeftFlag = 3, kHistoryFlags = 16;

constexpr float kDown = 0.0f;
constexpr float kUp = 0.1f;

struct SupportCase
{
    const char *name;
    bool leftContact, rightContact;
    float leftZ, rightZ;       // heel and toe-base height of each foot on the previous frame
    float leftTipZ, rightTipZ; // toe tips of the previous frame
    bool supportIsLeft;
    bool moving;
    double pelvisRollDegrees; // negative lowers the right hip
    std::array<std::uint8_t, 2> marks;
    bool supportIsLeftAfter;
};

// A solver standing level on two frames; a test rewrites the feet of its saved state (the
// points the next solve reads) and solves a third frame from there.
class StandingSolver
{
protected:
    StandingSolver()
    {
        gait.stand(3);
        run.solve(0);
        run.solve(1);
        solver.saveState(state);
    }

    void setFoot(bool left, float z)
    {
        const std::size_t toe = left ? SegLeftToe : SegRightToe;
        for (std::size_t i : {jointZ(toe), previousJointZ(toe), left ? kLeftHeelZ : kRightHeelZ,
                              left ? kPreviousLeftHeelZ : kPreviousRightHeelZ})
            state.values[i] = z;
    }

    void setMoving(bool moving)
    {
        for (std::size_t i = 0; i < 5; ++i) // three grown entries make the solver moving
            state.flags[kHistoryFlags + i] = moving && i < 3;
    }

    // Restores the edited state and solves `frame`, a copy of the third standing frame.
    void solveFrom(const TakeFrame &frame)
    {
        solver.restoreState(state);
        fillSolverRecords(gait.geometry(), frame, run.inputs, run.outputs);
        ASSERT_TRUE(solver.solveFrame(run.inputs, run.outputs));
    }

    SyntheticGait gait;
    PositionSolver solver;
    TakeRunner run{gait, solver};
    SolverState state;
};

class SupportDecision : public StandingSolver, public testing::TestWithParam<SupportCase>
{
};

TEST_P(SupportDecision, PicksTheSupportFoot)
{
    const SupportCase &c = GetParam();
    setFoot(true, c.leftZ);
    setFoot(false, c.rightZ);
    state.values[kLeftToeTipZ] = c.leftTipZ;
    state.values[kRightToeTipZ] = c.rightTipZ;
    state.flags[kSupportIsLeftFlag] = c.supportIsLeft;
    setMoving(c.moving);

    TakeFrame frame = gait.frames()[2];
    frame.leftContact = c.leftContact;
    frame.rightContact = c.rightContact;
    frame.rotations[SegPelvis] = degreesAbout(1, c.pelvisRollDegrees);
    solver.restoreState(state);
    ASSERT_EQ(solver.moving(), c.moving);
    solveFrom(frame);

    const ifDerivation bytes = solver.contactBytes();
    EXPECT_EQ(bytes[0], c.marks[0]);
    EXPECT_EQ(bytes[1], c.marks[1]);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(solver.supportIsLeft(), c.supportIsLeftAfter);

    // A supporting foot stands on the ground with its lower point.
    const auto lower = [&](bool left) {
        return std::min(left ? solver.leftHeel().z : solver.rightHeel().z,
                        run.outputs[left ? SegLeftToe : SegRightToe].position.z);
    };
    if (c.marks[0]) {
        EXPECT_NEAR(lower(true), 0.0f, 1e-6f);
    }
    if (c.marks[1]) {
        EXPECT_NEAR(lower(false), 0.0f, 1e-6f);
    }
}

// Contacts, heights, tips, side, moving, roll -> marks, side after.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportDecision,
    testing::Values(
        SupportCase{"bothContactsStayLeft", true, true, kDown, kDown, 0.0f, 0.0f, true, true, 0.0, {1, 0}, true},
        SupportCase{"bothContactsStayRight", true, true, kDown, kDown, 0.0f, 0.0f, false, true, 0.0, {0, 1}, false},
        SupportCase{"bothContactsHandOverRight", true, true, kDown, kDown, 0.0f, 0.0f, true, false, -3.0, {0, 1}, false},
        SupportCase{"noHandOverWhileMoving", true, true, kDown, kDown, 0.0f, 0.0f, true, true, -3.0, {1, 0}, true},
        SupportCase{"noHandOverToeTipBelow", true, true, kDown, kDown, 0.0f, -0.01f, true, false, -3.0, {1, 0}, true},
        SupportCase{"bothContactsHandOverLeft", true, true, kDown, kDown, 0.0f, 0.0f, false, false, 3.0, {1, 0}, true},
        SupportCase{"noHandOverLeftWhileMoving", true, true, kDown, kDown, 0.0f, 0.0f, false, true, 3.0, {0, 1}, false},
        SupportCase{"noHandOverLeftToeTipBelow", true, true, kDown, kDown, -0.01f, 0.0f, false, false, 3.0, {0, 1}, false},
        SupportCase{"leftContactLeftDown", true, false, kDown, kUp, 0.0f, 0.0f, false, true, 0.0, {1, 0}, true},
        SupportCase{"rightContactRightDown", false, true, kUp, kDown, 0.0f, 0.0f, true, true, 0.0, {0, 1}, false},
        SupportCase{"leftContactHeldUp", true, false, kUp, kUp, 0.0f, 0.0f, false, false, 0.0, {1, 0}, true},
        SupportCase{"bothContactsUpHoldRight", true, true, kUp, kUp, 0.0f, 0.0f, false, false, 0.0, {0, 1}, false},
        SupportCase{"bothContactsUpHoldLeft", true, true, kUp, kUp, 0.0f, 0.0f, true, false, 0.0, {1, 0}, true},
        SupportCase{"rightContactHeldUp", false, true, kUp, kUp, 0.0f, 0.0f, true, false, 0.0, {0, 1}, false},
        SupportCase{"noContactStaysRight", false, false, kDown, kDown, 0.0f, 0.0f, false, false, 0.0, {0, 1}, false},
        SupportCase{"noContactLeftDown", false, false, kDown, kUp, 0.0f, 0.0f, false, false, 0.0, {1, 0}, true},
        SupportCase{"noContactThresholdIsNotDown", false, false, 0.03f, kDown, 0.0f, 0.0f, true, false, 0.0, {0, 1}, false},
        SupportCase{"noContactLeftTipBelow", false, false, kDown, kDown, -0.01f, 0.0f, true, false, 0.0, {0, 1}, false},
        SupportCase{"noContactMovingFollowsSwing", false, false, kDown, kDown, 0.0f, 0.0f, true, true, 0.0, {0, 0}, true}),
    [](const testing::TestParamInfo<SupportCase> &info) { return std::string(info.param.name); });
// clang-format on

// Both feet in contact and down, not moving: the free heel takes the support only when it is
// below the ground, not when it stands on it. Legs of binary lengths with rotations of none
// make every point of the chain exact, so the free heel stands at exactly 0 or exactly below.
class HandOverBoundary : public StandingSolver, public testing::TestWithParam<bool>
{
};

TEST_P(HandOverBoundary, FreeHeelMustBeBelowTheGround)
{
    const bool supportLeft = GetParam();
    const auto setLocal = [&](std::size_t segment, SolverVec3 v) {
        state.values[21 * segment] = v.x;
        state.values[21 * segment + 1] = v.y;
        state.values[21 * segment + 2] = v.z;
    };
    for (float drop : {0.0f, 1.0f / 1024.0f}) {
        SCOPED_TRACE(testing::Message() << "free heel lowered by " << drop);
        setLocal(SegPelvis, {0.125f, 0.0f, 0.0f});
        for (std::size_t foot : {SegLeftFoot, SegRightFoot}) {
            const bool free = (foot == SegLeftFoot) != supportLeft;
            setLocal(foot - 2, {0.0f, 0.0f, -0.5f});
            setLocal(foot - 1, {0.0f, 0.0f, free ? -0.5f - drop : -0.5f});
            setLocal(foot, {0.0f, -0.125f, -0.0625f});
            setLocal(foot + 1, {0.0f, -0.0625f, 0.0f});
        }
        for (std::size_t i = 483; i < 489; ++i) // both heel vectors
            state.values[i] = i % 3 == 2 ? -0.0625f : 0.0f;
        setFoot(true, kDown);
        setFoot(false, kDown);
        state.flags[kSupportIsLeftFlag] = supportLeft;
        setMoving(false);

        TakeFrame frame = gait.frames()[2];
        frame.rotations.fill(SolverQuat{});
        frame.leftContact = frame.rightContact = true;
        solveFrom(frame);

        // Without a hand-over the free heel stands at exactly 0; with one it is put on the
        // ground and lifts the other heel by the drop.
        const bool handedOver = drop > 0.0f;
        EXPECT_EQ(supportLeft ? solver.rightHeel().z : solver.leftHeel().z, 0.0f);
        EXPECT_EQ(supportLeft ? solver.leftHeel().z : solver.rightHeel().z, drop);
        EXPECT_EQ(solver.supportIsLeft(), supportLeft != handedOver);
        EXPECT_EQ(solver.contactBytes()[0], supportLeft != handedOver ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, HandOverBoundary, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "leftSupports" : "rightSupports");
                         });

class HeldFoot : public StandingSolver, public testing::Test
{
};

TEST_F(HeldFoot, ThenLowestPointGrounded)
{
    // Left contact only, left foot high: the left foot is held at its height, then the lowest
    // of the four points (all level here: the left heel wins the tie) goes to the ground.
    setFoot(true, kUp);
    setFoot(false, kUp);
    TakeFrame frame = gait.frames()[2];
    frame.rightContact = false;
    solveFrom(frame);
    EXPECT_EQ(solver.leftHeel().z, 0.0f);
    EXPECT_NEAR(run.outputs[SegLeftToe].position.z, 0.0f, 1e-6f);
    EXPECT_NEAR(run.outputs[SegRightToe].position.z, 0.0f, 1e-6f);
}

constexpr std::size_t previousFootVector(std::size_t segment)
{
    return 21 * segment + 9;
}

struct SwingCase
{
    const char *name;
    SolverVec3 leftChange, rightChange; // foot vector changes of this frame
    bool supportIsLeft;
    bool leftDrives;
};

class FollowSwing : public StandingSolver, public testing::TestWithParam<SwingCase>
{
};

// Both feet in the air without contact while moving: the driving foot's toe follows its foot
// vector and the body hangs from it.
TEST_P(FollowSwing, DrivingToeFollowsItsFootVector)
{
    const SwingCase &c = GetParam();
    setFoot(true, kUp);
    setFoot(false, kUp);
    for (std::size_t toe : {SegLeftToe, SegRightToe})
        for (std::size_t i = 0; i < 3; ++i)
            state.values[previousFootVector(toe) + i] = 0.0f;
    state.flags[kSupportIsLeftFlag] = c.supportIsLeft;
    setMoving(true);
    const SolverVec3 leftBefore{state.values[jointZ(SegLeftToe) - 2], state.values[jointZ(SegLeftToe) - 1], kUp};
    const SolverVec3 rightBefore{state.values[jointZ(SegRightToe) - 2], state.values[jointZ(SegRightToe) - 1], kUp};

    TakeFrame frame = gait.frames()[2];
    frame.leftContact = frame.rightContact = false;
    frame.leftFoot = c.leftChange;
    frame.rightFoot = c.rightChange;
    solveFrom(frame);

    EXPECT_EQ(solver.contactBytes(), (ifDerivation{0, 0, 0}));
    if (c.leftDrives) {
        expectNear(run.outputs[SegLeftToe].position, leftBefore + c.leftChange, 1e-6f);
    } else {
        expectNear(run.outputs[SegRightToe].position, rightBefore + c.rightChange, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowSwing,
    testing::Values(SwingCase{"leftComesDown", {0.0f, -0.05f, -0.02f}, {0.0f, 0.0f, 0.01f}, true, true},
                    SwingCase{"rightComesDown", {0.0f, 0.0f, 0.01f}, {0.01f, -0.04f, -0.03f}, true, false},
                    // No foot coming down, the free foot above ground: the foot rising less
                    // drives, the right one on a tie.
                    SwingCase{"tieGoesRight", {0.0f, 0.02f, 0.0f}, {0.0f, -0.03f, 0.0f}, false, false},
                    SwingCase{"leftRisesLess", {0.0f, 0.02f, 0.01f}, {0.0f, -0.03f, 0.02f}, false, true}),
    [](const testing::TestParamInfo<SwingCase> &info) { return std::string(info.param.name); });
} // namespace
