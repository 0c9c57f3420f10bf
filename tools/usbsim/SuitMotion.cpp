#include "SuitMotion.h"

#include "UsbSim.h"

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"
#include "actor/solver/SyntheticGait.h"

#include <algorithm>
#include <cmath>

namespace {

// Where each node is worn, in the suit's node order, as the segment the standard connection
// drives with it.
// clang-format off
constexpr std::array<std::size_t, SuitMotion::NodeCount> kNodeSegments = {
    SegPelvis,        SegT12,          SegHead,
    SegLeftShoulder,  SegLeftUpperArm, SegLeftForearm,   SegLeftHand,
    SegRightShoulder, SegRightUpperArm, SegRightForearm, SegRightHand,
    SegLeftUpperLeg,  SegLeftLowerLeg, SegLeftFoot,
    SegRightUpperLeg, SegRightLowerLeg, SegRightFoot};
// clang-format on
enum Node {
    Pelvis = 0,
    UpperBack = 1,
    Head = 2,
    LeftShoulder = 3,
    LeftUpperArm = 4,
    LeftForearm = 5,
    LeftHand = 6,
    RightShoulder = 7,
    RightUpperArm = 8,
    RightForearm = 9,
    RightHand = 10,
    LeftThigh = 11,
    LeftShank = 12,
    LeftFoot = 13,
    RightThigh = 14,
    RightShank = 15,
    RightFoot = 16
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// The walk: a circle of this many gait cycles, at the gait's pace of one cycle a second.
constexpr int kCyclesPerCircle = 12;
constexpr double kWalkStepDegrees = 15.0;
// The arms swing against the legs, the forearms a little further.
constexpr double kArmSwingPerThigh = 0.8;
constexpr double kForearmLead = 1.3;
// Arm swing standing still: period, arm amplitude and upper-body turn.
constexpr int kSwingFrames = 200;
constexpr double kSwingDegrees = 35.0;
constexpr double kTwistDegrees = 20.0;

SyntheticGait::Parameters walkParameters()
{
    SyntheticGait::Parameters p;
    p.stepAngleDegrees = kWalkStepDegrees;
    p.standFrames = 1;
    p.cycles = kCyclesPerCircle + 1;
    return p;
}

SolverQuat yaw(double radians)
{
    return {float(std::cos(radians / 2.0)), 0.0f, 0.0f, float(std::sin(radians / 2.0))};
}

// Swing about the body's x axis, forward positive, as the gait swings the legs.
SolverQuat pitch(double radians)
{
    return {float(std::cos(-radians / 2.0)), float(std::sin(-radians / 2.0)), 0.0f, 0.0f};
}

SolverVec3 toFloat(const SyntheticGait::Point &p)
{
    return {float(p.x), float(p.y), float(p.z)};
}

SuitMotion::Frame frameOf(const SyntheticGait &gait, std::size_t k)
{
    SuitMotion::Frame f;
    for (int node = 0; node < SuitMotion::NodeCount; ++node)
        f.rotations[std::size_t(node)] = gait.frames()[k].rotations[kNodeSegments[std::size_t(node)]];
    const SyntheticGait::Truth &truth = gait.truth()[k];
    f.leftToe = toFloat(truth.leftToe);
    f.rightToe = toFloat(truth.rightToe);
    f.leftPlanted = truth.leftPlanted;
    f.rightPlanted = truth.rightPlanted;
    return f;
}

void setArm(SuitMotion::Frame &f, bool left, const SolverQuat &heading, double swing)
{
    const std::size_t upper = left ? LeftUpperArm : RightUpperArm;
    f.rotations[upper] = heading * pitch(swing);
    f.rotations[upper + 1] = f.rotations[upper + 2] = heading * pitch(kForearmLead * swing);
}

// The gait walks straight ahead; the circle turns it by a step's share at every step. A planted
// foot keeps the heading it landed with, so it stays put; the swinging leg turns from the
// heading it lifted with to that of its next landing, and the body turns between the two.
class CircleWalk
{
public:
    // Half steps 0 and 1 start the walk; from 2 on the circle repeats every 2·kCyclesPerCircle.
    static constexpr int LoopStart = 2;
    static constexpr int LoopEnd = LoopStart + 2 * kCyclesPerCircle;

    CircleWalk()
    {
        m_gait.walk(m_parameters);
        PositionSolver reference;
        reference.updateOffsetQuats();
        m_thighOffsets = {reference.offsetQuat(SegLeftUpperLeg), reference.offsetQuat(SegRightUpperLeg)};
    }

    int halfStepFrames() const { return m_parameters.halfCycleFrames; }

    // The frames of half steps 0 up to LoopEnd.
    std::vector<SuitMotion::Frame> frames() const
    {
        std::vector<SuitMotion::Frame> frames;
        const int h = m_parameters.halfCycleFrames;
        SolverVec3 leftToe = toFloat(m_gait.truth().front().leftToe);
        SolverVec3 rightToe = toFloat(m_gait.truth().front().rightToe);
        for (int step = 0; step < LoopEnd; ++step) {
            for (int i = 0; i < h; ++i) {
                const double s = double(i + 1) / h;
                const std::size_t k = std::size_t(m_parameters.standFrames + step * h + i);
                const bool leftStance = step % 2 == 0;
                const double body = landing(step - 1) + s * (landing(step) - landing(step - 1));
                const double stance = landing(step - 1);
                const double swing = landing(step - 2) + s * (landing(step) - landing(step - 2));
                const double leftLeg = leftStance ? stance : swing;
                const double rightLeg = leftStance ? swing : stance;
                SuitMotion::Frame f = turned(k, body, leftLeg, rightLeg);
                // The toes move as in the gait, each step turned with its leg.
                const SyntheticGait::Truth &now = m_gait.truth()[k];
                const SyntheticGait::Truth &before = m_gait.truth()[k - 1];
                leftToe = leftToe + rotate(yaw(leftLeg), toFloat(now.leftToe) - toFloat(before.leftToe));
                rightToe = rightToe + rotate(yaw(rightLeg), toFloat(now.rightToe) - toFloat(before.rightToe));
                f.leftToe = leftToe;
                f.rightToe = rightToe;
                frames.push_back(f);
            }
        }
        return frames;
    }

private:
    // Heading of the landing that ends half step `step`; the feet stand at heading 0 before.
    static double landing(int step) { return step < 0 ? 0.0 : step * kPi / kCyclesPerCircle; }

    SuitMotion::Frame turned(std::size_t k, double body, double leftLeg, double rightLeg) const
    {
        SuitMotion::Frame f = frameOf(m_gait, k);
        const SolverQuat bodyTurn = yaw(body);
        for (int node : {Pelvis, UpperBack, Head, LeftShoulder, RightShoulder})
            f.rotations[std::size_t(node)] = bodyTurn * f.rotations[std::size_t(node)];
        const double leftThigh = thighAngle(f.rotations[LeftThigh], m_thighOffsets[0]);
        const double rightThigh = thighAngle(f.rotations[RightThigh], m_thighOffsets[1]);
        setArm(f, true, bodyTurn, kArmSwingPerThigh * rightThigh);
        setArm(f, false, bodyTurn, kArmSwingPerThigh * leftThigh);
        for (int node : {LeftThigh, LeftShank, LeftFoot})
            f.rotations[std::size_t(node)] = yaw(leftLeg) * f.rotations[std::size_t(node)];
        for (int node : {RightThigh, RightShank, RightFoot})
            f.rotations[std::size_t(node)] = yaw(rightLeg) * f.rotations[std::size_t(node)];
        return f;
    }

    // The forward swing of a thigh the gait reports without a turn (and without the solver's
    // offset, which the solver adds back).
    static double thighAngle(const SolverQuat &rotation, const SolverQuat &offset)
    {
        const SolverQuat swing = rotation * offset;
        return -2.0 * std::atan2(double(swing.x), double(swing.w));
    }

    const SyntheticGait::Parameters m_parameters = walkParameters();
    SyntheticGait m_gait;
    std::array<SolverQuat, 2> m_thighOffsets;
};

SuitMotion::Frame standFrame()
{
    SyntheticGait gait;
    gait.stand(1);
    return frameOf(gait, 0);
}

std::vector<SuitMotion::Frame> armSwing(const SuitMotion::Frame &stand)
{
    std::vector<SuitMotion::Frame> frames;
    for (int j = 0; j < kSwingFrames; ++j) {
        const double phase = std::sin(2.0 * kPi * j / kSwingFrames);
        SuitMotion::Frame f = stand;
        const SolverQuat twist = yaw(kTwistDegrees * kDegree * phase);
        for (int node : {UpperBack, Head, LeftShoulder, RightShoulder})
            f.rotations[std::size_t(node)] = twist;
        setArm(f, true, twist, kSwingDegrees * kDegree * phase);
        setArm(f, false, twist, -kSwingDegrees * kDegree * phase);
        frames.push_back(f);
    }
    return frames;
}

std::array<double, 4> toDouble(const SolverQuat &q)
{
    return {double(q.w), double(q.x), double(q.y), double(q.z)};
}

} // namespace

SuitMotion::SuitMotion(const Frame &stand, std::vector<Frame> leadIn, std::vector<Frame> loop)
    : m_stand(stand), m_leadIn(std::move(leadIn)), m_loop(std::move(loop))
{
}

// The motions are never destroyed: a host's USB threads may sample them until its process ends.
const SuitMotion *SuitMotion::of(int kind)
{
    switch (kind) {
    case USBSIM_MOTION_STAND: {
        static const SuitMotion *const stand = new SuitMotion(standFrame(), {}, {standFrame()});
        return stand;
    }
    case USBSIM_MOTION_WALK: {
        static const SuitMotion *const walk = [] {
            const CircleWalk circle;
            std::vector<Frame> frames = circle.frames();
            const auto loopStart = frames.begin() + CircleWalk::LoopStart * circle.halfStepFrames();
            return new SuitMotion(standFrame(), {frames.begin(), loopStart}, {loopStart, frames.end()});
        }();
        return walk;
    }
    case USBSIM_MOTION_ARMSWING: {
        static const SuitMotion *const swing = new SuitMotion(standFrame(), {}, armSwing(standFrame()));
        return swing;
    }
    default:
        return nullptr;
    }
}

const SuitMotion::Frame &SuitMotion::frame(long index) const
{
    if (index < 0)
        return m_stand;
    if (std::size_t(index) < m_leadIn.size())
        return m_leadIn[std::size_t(index)];
    return m_loop[(std::size_t(index) - m_leadIn.size()) % m_loop.size()];
}

SuitMotion::NodeSample SuitMotion::sample(int node, double seconds) const
{
    const double position = std::max(seconds * FramesPerSecond, -1.0);
    const double first = std::floor(position);
    const double u = position - first;
    const Frame &a = frame(long(first));
    const Frame &b = frame(long(first) + 1);

    NodeSample out;
    const std::array<double, 4> p = toDouble(a.rotations[std::size_t(node)]);
    std::array<double, 4> q = toDouble(b.rotations[std::size_t(node)]);
    // The shorter way between the two frames: q and -q are one rotation.
    if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0.0)
        for (double &v : q)
            v = -v;
    double norm = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        out.quat[i] = p[i] + (q[i] - p[i]) * u;
        norm += out.quat[i] * out.quat[i];
    }
    for (double &v : out.quat)
        v /= std::sqrt(norm);

    if (isFootNode(node)) {
        const bool left = node == LeftFoot;
        const SolverVec3 &from = left ? a.leftToe : a.rightToe;
        const SolverVec3 &to = left ? b.leftToe : b.rightToe;
        out.location = {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u, from.z + (to.z - from.z) * u};
        out.planted = left ? a.leftPlanted : a.rightPlanted;
    }
    return out;
}

double SuitMotion::walkStride()
{
    return SyntheticGait::strideLength(walkParameters());
}

std::size_t SuitMotion::segmentOfNode(int node)
{
    return kNodeSegments.at(std::size_t(node));
}

bool SuitMotion::isFootNode(int node)
{
    return node == LeftFoot || node == RightFoot;
}
