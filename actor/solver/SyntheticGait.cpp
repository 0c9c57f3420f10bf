/*
 * Generates standing, turning and walking takes from a simple leg model. The two planted ankle
 * positions carry over from one call to the next, so each movement begins where the last one left
 * the feet. Walking swings the body over a straight stance leg and solves the other leg by inverse
 * kinematics. Every generated pose ends in addFrame, which appends one sensor frame and one truth
 * record, so the two lists share their indices.
 */
#include "actor/solver/SyntheticGait.h"

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kHipHalfWidth = 0.1;
constexpr double kThigh = 0.45;
constexpr double kShank = 0.42;
constexpr double kAnkleHeight = 0.08; // ankle above the flat foot's sole
constexpr double kFootForward = 0.12; // ankle to toe base, forward
constexpr double kToe = 0.05;
constexpr double kDegree = M_PI / 180.0;

using Point = SyntheticGait::Point;

// The foot stays flat even in swing, so the toe of a planted ankle lies at height 0.
Point toeOf(const Point &ankle)
{
    return {ankle.x, ankle.y - kFootForward, ankle.z - kAnkleHeight};
}
SolverVec3 toFloat(const Point &p)
{
    return {float(p.x), float(p.y), float(p.z)};
}

// Rotation that turns a hanging leg segment forward by `angle` (about x, forward is −y).
SolverQuat legSwing(double angle)
{
    // The angle is negated because a positive turn about x would carry a hanging leg towards +y,
    // which is backwards.
    return {float(std::cos(-angle / 2.0)), float(std::sin(-angle / 2.0)), 0.0f, 0.0f};
}

SolverQuat yawOf(double yaw)
{
    return {float(std::cos(yaw / 2.0)), 0.0f, 0.0f, float(std::sin(yaw / 2.0))};
}

// Thigh and shank angles (forward positive) that put the ankle at `ankle` from `hip`, knee forward.
std::array<double, 2> legIk(const Point &hip, const Point &ankle)
{
    // Works in the y-z plane alone; hip and ankle are taken to share their x. A target beyond 0.87
    // is cut to that reach, which gives a straight leg.
    const double dy = ankle.y - hip.y, dz = ankle.z - hip.z;
    const double reach = std::min(std::hypot(dy, dz), kThigh + kShank);
    const double toward = std::atan2(-dy, -dz);
    // The law of cosines gives the angle between the thigh and the hip-ankle line; adding it to
    // that line's angle puts the knee in front. At full reach c is 1 and the added angle 0. The
    // clamp absorbs rounding past ±1.
    const double c = (kThigh * kThigh + reach * reach - kShank * kShank) / (2.0 * kThigh * reach);
    const double thigh = toward + std::acos(std::clamp(c, -1.0, 1.0));
    const double kneeY = hip.y - kThigh * std::sin(thigh), kneeZ = hip.z - kThigh * std::cos(thigh);
    return {thigh, std::atan2(-(ankle.y - kneeY), -(ankle.z - kneeZ))};
}
} // namespace

SyntheticGait::SyntheticGait()
{
    // Sets the length from the vector, so the pelvis, whose vector reaches only one hip, needs its
    // length overwritten afterwards.
    const auto set = [this](std::size_t k, SolverVec3 v) {
        m_geometry.segmentVectors[k] = v;
        m_geometry.lengths[k] = length(v);
    };
    set(SegPelvis, {float(-kHipHalfWidth), 0.0f, 0.0f});
    m_geometry.lengths[SegPelvis] = float(2.0 * kHipHalfWidth); // the full hip width
    for (auto [k, up] :
         {std::pair{SegL5, 0.1f}, {SegL3, 0.1f}, {SegT12, 0.1f}, {SegT8, 0.15f}, {SegNeck, 0.1f}, {SegHead, 0.2f}})
        set(k, {0.0f, 0.0f, up});
    // The k + 1 to k + 3 steps rely on the segment numbering running shoulder, upper arm, forearm,
    // hand; the leg loop below relies on its order in the same way.
    for (auto [k, side] : {std::pair{SegRightShoulder, -1.0f}, {SegLeftShoulder, 1.0f}}) {
        set(k, {side * 0.15f, 0.0f, 0.0f});
        set(k + 1, {side * 0.28f, 0.0f, 0.0f});
        set(k + 2, {side * 0.25f, 0.0f, 0.0f});
        set(k + 3, {side * 0.18f, 0.0f, 0.0f});
    }
    for (std::size_t hip : {SegRightUpperLeg, SegLeftUpperLeg}) {
        set(hip, {0.0f, 0.0f, float(-kThigh)});
        set(hip + 1, {0.0f, 0.0f, float(-kShank)});
        set(hip + 2, {0.0f, float(-kFootForward), float(-kAnkleHeight)});
        set(hip + 3, {0.0f, float(-kToe), 0.0f});
    }
    m_geometry.pelvisToL3 = 0.1f;
    m_geometry.neckBaseOffset = {0.0f, 0.0f, 0.05f};

    PositionSolver reference; // the offsets the solver bakes into its segment vectors
    reference.updateOffsetQuats();
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        m_offsets[k] = reference.offsetQuat(k);

    m_leftAnkle = {kHipHalfWidth, 0.0, kAnkleHeight};
    m_rightAnkle = {-kHipHalfWidth, 0.0, kAnkleHeight};
}

// The starting and stopping steps together take one cycle's frames. With the defaults, 1000 frames
// leave 860 after the fixed 140, giving 8 cycles and 60 rest frames. Below 140 both results are 0,
// and walk still generates 140 frames.
SyntheticGait::Parameters SyntheticGait::Parameters::forFrames(int frames)
{
    Parameters p;
    const int cycleFrames = 2 * p.halfCycleFrames;
    const int fixed = 2 * p.standFrames + cycleFrames;
    p.cycles = std::max(0, (frames - fixed) / cycleFrames);
    p.restFrames = std::max(0, frames - fixed - p.cycles * cycleFrames);
    return p;
}

double SyntheticGait::legLength()
{
    return kThigh + kShank;
}

// In a regular step the swing foot goes from one leg spread behind the stance foot to one spread
// ahead, each 2 · leg · sin(angle). At 20 degrees that is 4 · 0.87 · 0.342, about 1.19.
double SyntheticGait::strideLength(const Parameters &p)
{
    return 4.0 * legLength() * std::sin(p.stepAngleDegrees * kDegree);
}

void SyntheticGait::addFrame(const Truth &truth, const std::array<double, 4> &legAngles, double yaw)
{
    TakeFrame f;
    const SolverQuat turn = yawOf(yaw);
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        f.rotations[k] = turn;
    // legAngles: left thigh, left shank, right thigh, right shank. The sensors report the
    // segment's turn without the offset the solver adds, as a calibrated suit does.
    const std::size_t legs[4] = {SegLeftUpperLeg, SegLeftLowerLeg, SegRightUpperLeg, SegRightLowerLeg};
    // The yaw stands on the left, so it is applied after the swing and turns the plane of the
    // swing with the body.
    for (std::size_t i = 0; i < 4; ++i)
        f.rotations[legs[i]] = turn * legSwing(legAngles[i]) * conj(m_offsets[legs[i]]);
    f.leftContact = truth.leftPlanted;
    f.rightContact = truth.rightPlanted;
    f.leftFoot = toFloat(truth.leftToe);
    f.rightFoot = toFloat(truth.rightToe);
    m_frames.push_back(f);
    m_truth.push_back(truth);
}

void SyntheticGait::stand(int frames)
{
    Truth t;
    t.leftToe = toeOf(m_leftAnkle);
    t.rightToe = toeOf(m_rightAnkle);
    // The left ankle alone gives y, which holds while the feet are level, as they are at the start
    // and after walk.
    t.pelvis = {(m_leftAnkle.x + m_rightAnkle.x) / 2.0, m_leftAnkle.y, kAnkleHeight + legLength()};
    for (int i = 0; i < frames; ++i)
        addFrame(t, {0.0, 0.0, 0.0, 0.0}, 0.0);
}

void SyntheticGait::turn(int frames, double degrees)
{
    Truth t;
    t.leftToe = toeOf(m_leftAnkle);
    t.rightToe = toeOf(m_rightAnkle);
    // The first frame has no turn and the last has all of it: 90 degrees over 4 frames gives 0,
    // 30, 60, 90. A single frame gets the full turn, which also avoids dividing by zero.
    for (int i = 0; i < frames; ++i)
        addFrame(t, {0.0, 0.0, 0.0, 0.0}, degrees * kDegree * (frames > 1 ? double(i) / (frames - 1) : 1.0));
}

// One step: the hip moves on an arc around the stance ankle while the other foot swings to its
// landing point. A positive angle means the leg points forward, so the hip is behind the ankle and
// the angle falls as the body advances.
void SyntheticGait::halfStep(bool leftStance, double fromAngle, double toAngle, double landAngle, const Parameters &p)
{
    Point &stance = leftStance ? m_leftAnkle : m_rightAnkle;
    Point &swing = leftStance ? m_rightAnkle : m_leftAnkle;
    const double side = leftStance ? 1.0 : -1.0; // x of the stance hip relative to the pelvis
    const Point start = swing;
    const double endHipY = stance.y + legLength() * std::sin(toAngle);
    // Places the landing where a straight leg at landAngle reaches the ground from the final hip.
    // With the stance at y = 0 and angles ending at −20 and landing at 20 degrees, the hip ends
    // near −0.298 and the foot lands near −0.595.
    const double landY = endHipY - legLength() * std::sin(landAngle);

    // Starts at 1 because the pose at s = 0 is the last frame of the movement before.
    for (int i = 1; i <= p.halfCycleFrames; ++i) {
        const double s = double(i) / p.halfCycleFrames;
        const double angle = fromAngle + (toAngle - fromAngle) * s;
        const Point hip{stance.x, stance.y + legLength() * std::sin(angle), stance.z + legLength() * std::cos(angle)};
        const Point swingHip{hip.x - 2.0 * side * kHipHalfWidth, hip.y, hip.z};
        // The cosine ramp starts and ends with no forward speed, and the sine lift peaks at s =
        // 0.5.
        Point ankle{start.x, start.y + (landY - start.y) * (1.0 - std::cos(M_PI * s)) / 2.0,
                    kAnkleHeight + p.liftHeight * std::sin(M_PI * s)};
        // Sets the landing exactly, since sin(M_PI) is not quite zero in floating point and this
        // point becomes the next stance ankle.
        if (i == p.halfCycleFrames)
            ankle = {start.x, landY, kAnkleHeight};
        const auto swingLeg = legIk(swingHip, ankle);

        Truth t;
        t.pelvis = {hip.x - side * kHipHalfWidth, hip.y, hip.z};
        (leftStance ? t.leftPlanted : t.rightPlanted) = true;
        (leftStance ? t.rightPlanted : t.leftPlanted) = i == p.halfCycleFrames;
        (leftStance ? t.leftToe : t.rightToe) = toeOf(stance);
        (leftStance ? t.rightToe : t.leftToe) = toeOf(ankle);
        if (leftStance)
            addFrame(t, {angle, angle, swingLeg[0], swingLeg[1]}, 0.0);
        else
            addFrame(t, {swingLeg[0], swingLeg[1], angle, angle}, 0.0);
        if (i == p.halfCycleFrames)
            swing = ankle;
    }
}

// Each step's landAngle must equal the next step's fromAngle, or the hip would jump where they
// join. The last step ends and lands at 0, which brings the feet level for the final stand.
void SyntheticGait::walk(const Parameters &p)
{
    const double a = p.stepAngleDegrees * kDegree;
    stand(p.standFrames);
    halfStep(true, 0.0, -a, a, p);
    for (int c = 0; c < p.cycles; ++c) {
        halfStep(false, a, -a, a, p);
        halfStep(true, a, -a, a, p);
    }
    halfStep(false, a, 0.0, 0.0, p);
    stand(p.standFrames + p.restFrames);
}
