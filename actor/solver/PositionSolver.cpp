/*
 * Solves one frame of segment rotations and foot contacts into joint positions and rotations for
 * the whole body. The legs come first: a support foot is pinned, or the swinging feet are
 * followed, and the leg joints and pelvis are chained from that point through the frame's world
 * vectors. Trunk and arms are then built up from the pelvis, and world rotations are turned into
 * parent-relative ones. Joints, heels and swing carry over between frames, so frames must be
 * solved in order; saveState and restoreState move that memory in a fixed layout.
 */
#include "actor/solver/PositionSolver.h"

#include "actor/solver/SolverSegments.h"
#include "actor/solver/ToeBend.h"
#include "actor/solver/UpperBodyMath.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {
constexpr float kDownThreshold = 0.03f; // a foot point below this height touches the ground
// Start value of the search in groundLowestPoint. When no point lies below it, the left heel is
// taken.
constexpr float kGroundSearchStart = 100.0f;

// Parent of each segment for the relative rotations; -1 where C is set otherwise.
constexpr int kParent[kSolverSegmentCount] = {-1, -1, 0,  2, 3,  4,  5,  4, 7,  8,  9, 4,
                                              11, 12, 13, 0, 15, 16, -1, 0, 19, 20, -1};

// standardize compares this with exactly 0 to tell an all-zero quaternion, which is no rotation,
// from a real one; a unit quaternion gives 1.
float squaredNorm(const SolverQuat &q)
{
    return q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
}

bool finite(const SolverVec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Covers every number of the record. One NaN in a single component is enough to refuse the frame.
bool finite(const boneInput &in)
{
    const SolverQuat &q = in.rotation;
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)
           && std::isfinite(in.length) && finite(in.segmentVector) && finite(in.footVector);
}

// Reads a saved state front to back; every read fails once its list is exhausted.
class StateCursor
{
public:
    explicit StateCursor(const SolverState &state) : m_state(state) {}
    bool read(float &v)
    {
        if (!available(m_value, m_state.values.size()))
            return false;
        v = m_state.values[m_value++];
        return true;
    }
    // Stops at the first component that is missing, so a vector cut short keeps its old later
    // components.
    bool read(SolverVec3 &v) { return read(v.x) && read(v.y) && read(v.z); }
    bool read(bool &b)
    {
        if (!available(m_flag, m_state.flags.size()))
            return false;
        b = m_state.flags[m_flag++];
        return true;
    }

private:
    // Once one value is missing, nothing after it is read either.
    bool available(std::size_t at, std::size_t size)
    {
        m_failed = m_failed || at >= size;
        return !m_failed;
    }

    const SolverState &m_state;
    std::size_t m_value = 0;
    std::size_t m_flag = 0;
    // Shared by both lists: running out of flags also stops the reading of values, and the other
    // way round.
    bool m_failed = false;
};
} // namespace

PositionSolver::PositionSolver()
{
    // A unit axis to start from, for a limb that is exactly vertical before any swing direction
    // has been seen.
    m_limbAxis.fill(SolverVec3{0.0f, 1.0f, 0.0f});
}

bool PositionSolver::solveFrame(std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs)
{
    return solve(Entry::Normal, inputs, outputs);
}

bool PositionSolver::solveFrameForcedContact(std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs)
{
    return solve(Entry::Forced, inputs, outputs);
}

bool PositionSolver::resolveFrame(ifDerivation &contact, std::vector<boneInput> &inputs,
                                  std::vector<boneOutput> &outputs)
{
    // Checked before anything is changed, so a refused frame leaves the contact bytes and the
    // support marks as they were.
    if (!acceptable(inputs, outputs))
        return false;
    updateOffsetQuats();
    setContactBytes(contact);
    // The third byte picks the entry. Afterwards the caller's bytes hold the marks the solve
    // decided on; the normal entry has cleared the third one, while the forced entry leaves it
    // set.
    const bool ok = contact[2] != 0 ? solveFrameForcedContact(inputs, outputs) : solveFrame(inputs, outputs);
    contact = contactBytes();
    return ok;
}

void PositionSolver::setContactBytes(const ifDerivation &bytes)
{
    supportMarkLeft = bytes[0];
    supportMarkRight = bytes[1];
    forcedMode = bytes[2];
}

bool PositionSolver::acceptable(const std::vector<boneInput> &inputs, const std::vector<boneOutput> &outputs)
{
    // Longer lists are accepted, and records past the last segment are ignored.
    if (inputs.size() < kSolverSegmentCount || outputs.size() < kSolverSegmentCount)
        return false;
    // One glitching sensor must not poison the held foot, the previous joints and the swing,
    // which every later frame builds on: such a frame is dropped whole.
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        if (!finite(inputs[k]))
            return false;
    return true;
}

bool PositionSolver::solve(Entry entry, std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs)
{
    if (!acceptable(inputs, outputs))
        return false;
    // Must come before the first-frame setup and the upper body, which both read the offset table.
    if (offsetCorrection)
        updateOffsetQuats();
    copyInputs(inputs);

    if (needInit) {
        initFirstFrame(inputs, outputs);
        needInit = false;
        // A forced first frame ends here: it writes names and rotations but no positions, and
        // leaves the origin offset alone.
        if (entry == Entry::Forced) {
            computeGlobalQuats(outputs);
            computeLocalQuats(outputs);
            return true;
        }
        outputs[SegLeftToe].position = m_segments[SegLeftToe].joint;
        m_originOffset = {0.0f, 0.0f};
        writeLegOutputs(outputs);
    } else {
        // Both requests are served once and then cleared. A frame that initialises does not look
        // at them, so they wait for the next one.
        if (rescaleRequested) {
            rescaleSegments(inputs);
            rescaleRequested = false;
        }
        if (backToOriginRequested) {
            // The joints have not been moved yet, so the origin is the pelvis of the previous
            // frame. Only outputs are shifted by it; the solver's own joints stay in their old
            // coordinates.
            m_originOffset = {m_segments[SegPelvis].joint.x, m_segments[SegPelvis].joint.y};
            backToOriginRequested = false;
        }
        updateWorldVectors();
        accumulateSwing();
        // Judges heel and toe heights left by the previous frame, before the support decision
        // moves them. The moving flag that the decision reads is from the previous frame too, as
        // it is updated only afterwards.
        updateContactFlags();
        if (entry == Entry::Forced)
            decideForcedSupport();
        else
            decideSupport();
        updateMovingFlag();
        // writeLegOutputs starts from this position, so it has to be set first.
        outputs[SegLeftToe].position = m_segments[SegLeftToe].joint;
        writeLegOutputs(outputs);
        bendToes(outputs);
        // Has to run before solveUpperBody, because it writes rotationA of every record and would
        // wipe out the trunk and arm rotations.
        endFrame(inputs, outputs);
        solveUpperBody(inputs, outputs);
    }
    computeGlobalQuats(outputs);
    computeLocalQuats(outputs);
    recentreOutputs(outputs);
    if (entry == Entry::Normal)
        forcedMode = 0;
    return true;
}

// The rest vector is not copied: it is read only at initialisation. A changed length therefore
// moves trunk and arms at once, as they use the length itself, but reaches the leg vectors only
// through rescaleSegments.
void PositionSolver::copyInputs(const std::vector<boneInput> &inputs)
{
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        Segment &s = m_segments[k];
        s.length = inputs[k].length;
        s.rotation = inputs[k].rotation;
        s.contact = inputs[k].contact;
        s.footVector = inputs[k].footVector;
    }
}

// Compares the incline bit by bit, so even a NaN matches itself and does not cause a rebuild each
// frame. Segments without a line here keep the entry they have.
void PositionSolver::updateOffsetQuats()
{
    // The table follows from the incline alone, and a take's solve asks for it every frame.
    if (m_offsetsWritten && std::memcmp(&m_offsetsIncline, &inclineAngle, sizeof inclineAngle) == 0)
        return;
    m_offsetsIncline = inclineAngle;
    m_offsetsWritten = true;
    m_offsets[SegLeftLowerLeg] = axisRotationDegrees(0, inclineAngle);
    m_offsets[SegRightLowerLeg] = axisRotationDegrees(0, inclineAngle);
    // The upper legs get one degree less than the lower legs: an incline of 5 gives 5 below the
    // knee and 4 above it.
    m_offsets[SegRightUpperLeg] = axisRotationDegrees(0, double(inclineAngle) - 1.0);
    m_offsets[SegLeftUpperLeg] = axisRotationDegrees(0, double(inclineAngle) - 1.0);
    m_offsets[SegLeftForearm] = axisRotationDegrees(1, 90.0);
    m_offsets[SegRightForearm] = axisRotationDegrees(1, -90.0);
    m_offsets[SegRightUpperArm] = axisRotationDegrees(1, -90.0);
    m_offsets[SegLeftUpperArm] = axisRotationDegrees(1, 90.0);
    m_offsets[SegLeftHand] = axisRotationDegrees(1, 90.0);
    m_offsets[SegRightHand] = axisRotationDegrees(1, -90.0);
}

void PositionSolver::initFirstFrame(const std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs)
{
    // initStandPose rotates these vectors in place, so they must be fresh from the input each time
    // it runs.
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        m_segments[k].localVector = inputs[k].segmentVector;
    initStandPose();
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        outputs[k].name = inputs[k].name;
        outputs[k].rotationA = SolverQuat{};
        // The first frame shows the stand pose, so the measured rotation copied earlier is
        // replaced.
        m_segments[k].rotation = m_offsets[k];
    }
}

void PositionSolver::initStandPose()
{
    updateOffsetQuats();
    const float hipWidth = m_segments[SegPelvis].length;
    const float footLength = m_segments[SegLeftFoot].length;
    // Half the foot length times √3, backwards: a foot of 0.2 puts both toes at y ≈ −0.173. With a
    // hip width of 0.3 they stand at x = ±0.15, on the ground.
    const float y = static_cast<float>(double(footLength * -0.5f) * std::sqrt(3.0));
    const SolverVec3 left{0.5f * hipWidth, y, 0.0f};
    const SolverVec3 right{-0.5f * hipWidth, y, 0.0f};
    for (auto [toe, point] : {std::pair{SegLeftToe, left}, std::pair{SegRightToe, right}}) {
        Segment &s = m_segments[toe];
        s.lastPosition = s.joint = s.previousJoint = point;
        // Current and previous values start equal, so the next frame sees no swing that never
        // happened.
        s.swingDisplacement = s.previousSwingDisplacement = point;
        s.previousFootVector = SolverVec3{};
        s.contact = true;
        s.localVector = SolverVec3{0.0f, -s.length, 0.0f};
    }
    // Takes only the vertical part of the ankle-to-toe vector, which puts the heel straight below
    // the ankle at the height of the toe. Read here because the loop below replaces the local
    // vectors.
    m_leftHeelLocal = {0.0f, 0.0f, m_segments[SegLeftFoot].localVector.z};
    m_rightHeelLocal = {0.0f, 0.0f, m_segments[SegRightFoot].localVector.z};
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        Segment &s = m_segments[k];
        s.worldVector = rotate(m_offsets[k], s.localVector);
        // From now on the local vector already includes the offset rotation, and
        // updateWorldVectors applies only the measured rotation to it. Running this loop twice on
        // the same vectors would apply the offset twice.
        s.localVector = s.worldVector;
    }
    // A re-initialisation must not carry a broken heel of the previous pose into the new one.
    m_leftHeelWorld = m_rightHeelWorld = SolverVec3{};
    chainFromToe(Left);
    m_previousLeftHeel = m_leftHeel;
    m_previousRightHeel = m_rightHeel;
    // Heel drop as a share of foot length, for rescaleSegments: a drop of 0.08 on a foot of 0.2
    // gives 0.4. With a zero length the earlier ratio stays.
    if (footLength != 0.0f)
        m_heelRatio = -m_segments[SegLeftFoot].localVector.z / footLength;
}

// Keeps each vector's direction and gives it the new length: (0, 0, −0.4) with length 0.5 becomes
// (0, 0, −0.5).
void PositionSolver::rescaleSegments(const std::vector<boneInput> &inputs)
{
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        Segment &s = m_segments[k];
        s.length = inputs[k].length;
        const float n = length(s.localVector);
        if (n > 0.0f) // a vanished segment keeps its direction-less vector
            s.localVector = s.localVector / n * s.length;
    }
    // Both heels use the ratio and length of the left foot. With ratio 0.4, a foot of 0.25 gets a
    // heel drop of 0.1.
    const float heel = m_segments[SegLeftFoot].length * m_heelRatio;
    for (SolverVec3 *v : {&m_leftHeelLocal, &m_rightHeelLocal}) {
        const float n = length(*v);
        if (n > 0.0f)
            *v = *v / n * heel;
    }
}

// Fixes the shape of the frame's pose. The chain methods only add and subtract these vectors, so
// re-chaining from another point shifts the legs and pelvis as a whole without changing a joint
// angle.
void PositionSolver::updateWorldVectors()
{
    for (Segment &s : m_segments)
        s.worldVector = rotate(s.rotation, s.localVector);
    m_leftHeelWorld = rotate(m_segments[SegLeftFoot].rotation, m_leftHeelLocal);
    m_rightHeelWorld = rotate(m_segments[SegRightFoot].rotation, m_rightHeelLocal);
}

void PositionSolver::accumulateSwing()
{
    for (std::size_t toe : {SegLeftToe, SegRightToe}) {
        Segment &s = m_segments[toe];
        // The displacement stands still while the foot is in contact. endFrame still renews the
        // previous sample every frame, so the first frame in the air adds one frame's change and
        // not the whole contact time: samples at height 0.10 and then 0.13 add 0.03.
        if (!s.contact)
            s.swingDisplacement = s.swingDisplacement + (s.footVector - s.previousFootVector);
    }
}

void PositionSolver::updateContactFlags()
{
    const auto flags = [](float heelZ, float toeZ, bool &heelDown, bool &toeDown, bool &footDown, bool &heelLower) {
        heelDown = heelZ < kDownThreshold;
        toeDown = toeZ < kDownThreshold;
        // Equal heights count as heel lower. The foot is down when its lower point is: heel 0.02
        // and toe 0.05 give a foot that is down on its heel, with the toe flag unset.
        heelLower = !(heelZ > toeZ);
        footDown = heelLower ? heelDown : toeDown;
    };
    flags(m_leftHeel.z, m_segments[SegLeftToe].joint.z, m_leftHeelDown, m_leftToeDown, m_leftFootDown, m_leftHeelLower);
    flags(m_rightHeel.z, m_segments[SegRightToe].joint.z, m_rightHeelDown, m_rightToeDown, m_rightFootDown,
          m_rightHeelLower);
}

// Weighs the reported contact of each foot against its height. A foot with both is pinned to the
// ground, a foot with contact alone is held and then grounded, and with no contact at all a low
// foot may still carry the body. The remaining case follows the swing.
void PositionSolver::decideSupport()
{
    const bool cl = m_segments[SegLeftToe].contact;
    const bool cr = m_segments[SegRightToe].contact;
    const bool ld = m_leftFootDown;
    const bool rd = m_rightFootDown;

    if (cl && cr && ld && rd) {
        // With both feet standing the present support foot is kept, so the support does not
        // flicker; the other foot takes over only under the conditions in handOverTo.
        if (m_supportIsLeft) {
            support(Left);
            handOverTo(Right);
        } else {
            support(Right);
            handOverTo(Left);
        }
    } else if (cl && ld) {
        support(Left);
        m_supportIsLeft = true;
        handOverTo(Right);
    } else if (cr && rd) {
        support(Right);
        m_supportIsLeft = false;
        handOverTo(Left);
    } else if (cl) {
        // The right foot is held only if it reports contact too and was the last support;
        // otherwise the left one is.
        const bool right = cr && !m_supportIsLeft;
        hold(right ? Right : Left);
        // The held foot reports contact but is too high, so the body is shifted until its lowest
        // point is at height 0. The second call acts only if a point is still below the ground.
        groundLowestPoint(false);
        m_supportIsLeft = !right;
        groundLowestPoint(true);
    } else if (cr) {
        hold(Right);
        groundLowestPoint(false);
        m_supportIsLeft = false;
        groundLowestPoint(true);
    } else {
        // The toe tips are those that bendToes computed in the previous frame. A tip below the
        // ground rules the foot out as support here.
        const bool leftTipUp = m_leftToeTip.z >= 0.0f;
        const bool rightTipUp = m_rightToeTip.z >= 0.0f;
        if (ld && rd && leftTipUp && rightTipUp && !m_moving) {
            support(m_supportIsLeft ? Left : Right);
        } else if (ld && leftTipUp && !m_moving) {
            support(Left);
            m_supportIsLeft = true;
        } else if (rd && rightTipUp && !m_moving) {
            support(Right);
            m_supportIsLeft = false;
        } else {
            followSwing();
            // No foot carries the body, and contactBytes reports that through the cleared marks.
            supportMarkLeft = supportMarkRight = 0;
        }
    }
}

void PositionSolver::decideForcedSupport()
{
    // The left mark wins when both are set. With neither set the swing is followed and the marks
    // stay 0.
    if (supportMarkLeft) {
        support(Left);
        m_supportIsLeft = true;
    } else if (supportMarkRight) {
        support(Right);
        m_supportIsLeft = false;
    } else {
        followSwing();
    }
}

// Gathers one side's members so that the support and chain methods need no left and right
// versions. The heel is bound by reference: assigning to foot.heel moves the solver's own heel,
// even through a const Leg.
PositionSolver::Leg PositionSolver::leg(Side side)
{
    if (side == Left)
        return {m_leftHeel,      m_previousLeftHeel, m_leftHeelWorld, m_leftToeTip, m_leftHeelLower,
                SegLeftUpperLeg, SegLeftLowerLeg,    SegLeftFoot,     SegLeftToe};
    return {m_rightHeel,      m_previousRightHeel, m_rightHeelWorld, m_rightToeTip, m_rightHeelLower,
            SegRightUpperLeg, SegRightLowerLeg,    SegRightFoot,     SegRightToe};
}

void PositionSolver::markSupport(Side side)
{
    supportMarkLeft = side == Left ? 1 : 0;
    supportMarkRight = side == Right ? 1 : 0;
}

// Pins the lower of heel and toe where it was in the previous frame, at height 0, so a standing
// foot does not slide. A heel last at (0.1, 0.2, 0.01) goes to (0.1, 0.2, 0), and everything else
// is chained from there.
void PositionSolver::support(Side side)
{
    const Leg foot = leg(side);
    if (foot.heelLower) {
        foot.heel = {foot.previousHeel.x, foot.previousHeel.y, 0.0f};
        chainFromHeel(side);
    } else {
        Segment &toe = m_segments[foot.toe];
        toe.joint = {toe.previousJoint.x, toe.previousJoint.y, 0.0f};
        chainFromToe(side);
    }
    markSupport(side);
}

// Like support(), but keeps the point's previous height as well; decideSupport grounds the body
// afterwards.
void PositionSolver::hold(Side side)
{
    const Leg foot = leg(side);
    if (foot.heelLower) {
        foot.heel = foot.previousHeel;
        chainFromHeel(side);
    } else {
        m_segments[foot.toe].joint = m_segments[foot.toe].previousJoint;
        chainFromToe(side);
    }
    markSupport(side);
}

void PositionSolver::handOverTo(Side side)
{
    const Leg foot = leg(side);
    // Meaningful only after the other foot has been chained, which shows whether this heel has
    // sunk below the ground. Pinning this foot instead lifts the body back; while the feet are
    // moving apart the support stays.
    if (foot.heel.z < 0.0f && foot.toeTip.z >= 0.0f && !m_moving) {
        support(side);
        m_supportIsLeft = side == Left;
    }
}

void PositionSolver::groundLowestPoint(bool onlyBelowGround)
{
    // The comparisons are strict, so on equal heights the earlier name in this list is taken.
    enum { LeftHeel, LeftToe, RightHeel, RightToe } lowest = LeftHeel;
    float m = kGroundSearchStart;
    if (m_leftHeel.z < m)
        m = m_leftHeel.z;
    if (m_segments[SegLeftToe].joint.z < m) {
        m = m_segments[SegLeftToe].joint.z;
        lowest = LeftToe;
    }
    if (m_rightHeel.z < m) {
        m = m_rightHeel.z;
        lowest = RightHeel;
    }
    if (m_segments[SegRightToe].joint.z < m)
        lowest = RightToe;

    SolverVec3 &point = lowest == LeftHeel    ? m_leftHeel
                        : lowest == LeftToe   ? m_segments[SegLeftToe].joint
                        : lowest == RightHeel ? m_rightHeel
                                              : m_segments[SegRightToe].joint;
    if (onlyBelowGround && !(point.z < 0.0f))
        return;
    // Re-chaining from the moved point carries the whole body along: a lowest heel at −0.02 lifts
    // everything by 0.02.
    point.z = 0.0f;
    switch (lowest) {
    case LeftHeel:
        chainFromHeel(Left);
        break;
    case LeftToe:
        chainFromToe(Left);
        break;
    case RightHeel:
        chainFromHeel(Right);
        break;
    case RightToe:
        chainFromToe(Right);
        break;
    }
}

// Moves the body by the last change of one foot's swing displacement when no foot supports it. The
// toe joints still hold the previous frame's position here, so the change is simply added to one
// of them.
void PositionSolver::followSwing()
{
    const Segment &left = m_segments[SegLeftToe];
    const Segment &right = m_segments[SegRightToe];
    const SolverVec3 dl = left.swingDisplacement - left.previousSwingDisplacement;
    const SolverVec3 dr = right.swingDisplacement - right.previousSwingDisplacement;

    bool rightDrives;
    // When one foot sinks and the other rises, the sinking one drives.
    if (dl.z < 0.0f && 0.0f < dr.z) {
        rightDrives = false;
    } else if (dr.z < 0.0f && 0.0f < dl.z) {
        rightDrives = true;
    } else {
        // Otherwise the height of the foot that was not the last support decides. Above the ground
        // the foot with the lower vertical change drives, at or below it the one with the higher.
        // With changes of −0.03 left and −0.01 right, the left drives while that foot is at 0.1,
        // the right once it is at 0.
        const bool freeIsRight = m_supportIsLeft;
        const float lowerZ = freeIsRight ? (m_rightHeelLower ? m_rightHeel.z : right.joint.z)
                                         : (m_leftHeelLower ? m_leftHeel.z : left.joint.z);
        rightDrives = lowerZ > 0.0f ? dr.z <= dl.z : dl.z <= dr.z;
    }
    if (rightDrives) {
        m_segments[SegRightToe].joint = m_segments[SegRightToe].joint + dr;
        chainFromToe(Right);
    } else {
        m_segments[SegLeftToe].joint = m_segments[SegLeftToe].joint + dl;
        chainFromToe(Left);
    }
    // Either choice can push a point through the floor, so the body is lifted if needed.
    groundLowestPoint(true);
}

void PositionSolver::chainFromToe(Side side)
{
    const Leg foot = leg(side);
    Segment *s = m_segments.data();
    // The foot vector runs from ankle to toe: with the toe at height 0 and a vector of −0.08 in z,
    // the ankle lands at 0.08.
    s[foot.foot].joint = s[foot.toe].joint - s[foot.foot].worldVector;
    foot.heel = s[foot.foot].joint + foot.heelWorld;
    chainFromAnkle(side);
}

void PositionSolver::chainFromHeel(Side side)
{
    const Leg foot = leg(side);
    Segment *s = m_segments.data();
    // The reverse of chainFromToe: the ankle comes from the heel, and the toe from the ankle.
    s[foot.foot].joint = foot.heel - foot.heelWorld;
    s[foot.toe].joint = s[foot.foot].joint + s[foot.foot].worldVector;
    chainFromAnkle(side);
}

// Expects the ankle, heel and toe of the given side to be placed. Climbs that leg by subtracting
// the vectors, crosses the pelvis, and goes down the other leg by adding them, so the far foot
// ends wherever the rotations put it.
void PositionSolver::chainFromAnkle(Side side)
{
    const Leg up = leg(side);
    const Leg down = leg(side == Left ? Right : Left);
    Segment *s = m_segments.data();
    s[up.lowerLeg].joint = s[up.foot].joint - s[up.lowerLeg].worldVector;
    s[up.upperLeg].joint = s[up.lowerLeg].joint - s[up.upperLeg].worldVector;
    // The pelvis vector leads from the left hip to the pelvis and on to the right hip.
    const SolverVec3 &across = s[SegPelvis].worldVector;
    s[SegPelvis].joint = side == Left ? s[up.upperLeg].joint + across : s[up.upperLeg].joint - across;
    s[down.upperLeg].joint = side == Left ? s[SegPelvis].joint + across : s[SegPelvis].joint - across;
    s[down.lowerLeg].joint = s[down.upperLeg].joint + s[down.upperLeg].worldVector;
    s[down.foot].joint = s[down.lowerLeg].joint + s[down.lowerLeg].worldVector;
    s[down.toe].joint = s[down.foot].joint + s[down.foot].worldVector;
    down.heel = s[down.foot].joint + down.heelWorld;
}

void PositionSolver::updateMovingFlag()
{
    const SolverVec3 &l = m_segments[SegLeftFoot].joint;
    const SolverVec3 &r = m_segments[SegRightFoot].joint;
    m_ankleDistanceSq = (l.x - r.x) * (l.x - r.x) + (l.y - r.y) * (l.y - r.y);
    // Only growth of the horizontal ankle distance counts, not shrinking. The squares are
    // compared: from 0.30 to 0.302 is 0.0900 to about 0.0912, which is just enough.
    const bool grow = double(m_ankleDistanceSq) - double(m_previousAnkleDistanceSq) > 0.001;
    // The history is a ring, so the newest result replaces the oldest.
    m_historyIndex += 1;
    if (m_historyIndex > kHistoryLength - 1)
        m_historyIndex %= kHistoryLength;
    m_growthHistory[static_cast<std::size_t>(m_historyIndex)] = grow;
    deriveMoving();
}

void PositionSolver::deriveMoving()
{
    int grown = 0;
    for (bool g : m_growthHistory)
        grown += g ? 1 : 0;
    // Asks for three growing frames within the history, so a single jump of an ankle does not
    // count as moving.
    m_moving = grown >= 3;
}

void PositionSolver::writeLegOutputs(std::vector<boneOutput> &out) const
{
    // The same world vectors that chained the joints, so the positions written here agree with
    // them. Each line builds on the one before, starting from the left toe position set by the
    // caller.
    const auto w = [this](std::size_t k) { return m_segments[k].worldVector; };
    out[SegLeftFoot].position = out[SegLeftToe].position - w(SegLeftFoot);
    out[SegLeftLowerLeg].position = out[SegLeftFoot].position - w(SegLeftLowerLeg);
    out[SegLeftUpperLeg].position = out[SegLeftLowerLeg].position - w(SegLeftUpperLeg);
    out[SegPelvis].position = out[SegLeftUpperLeg].position + w(SegPelvis);
    out[SegRightUpperLeg].position = out[SegPelvis].position + w(SegPelvis);
    out[SegRightLowerLeg].position = out[SegRightUpperLeg].position + w(SegRightUpperLeg);
    out[SegRightFoot].position = out[SegRightLowerLeg].position + w(SegRightLowerLeg);
    out[SegRightToe].position = out[SegRightFoot].position + w(SegRightFoot);
    // These values last only through a first frame; in later frames endFrame writes rotationA
    // again.
    for (std::size_t k : {SegLeftToe, SegLeftFoot, SegLeftLowerLeg, SegLeftUpperLeg, SegRightUpperLeg, SegRightLowerLeg,
                          SegRightFoot, SegRightToe})
        out[k].rotationA = m_segments[k].rotation * m_offsets[k];
    out[SegPelvis].rotationA = m_segments[SegPelvis].rotation;
}

void PositionSolver::bendToes(std::vector<boneOutput> &outputs)
{
    const struct
    {
        std::size_t foot, toe;
        SolverVec3 &tip;
    } toes[] = {{SegLeftFoot, SegLeftToe, m_leftToeTip}, {SegRightFoot, SegRightToe, m_rightToeTip}};
    for (const auto &t : toes) {
        Segment &toe = m_segments[t.toe];
        // The toe turns with the foot's rotation, not its own, which gives the tip of an unbent
        // toe. That tip is kept for the next frame's support decision.
        toe.worldVector = rotate(m_segments[t.foot].rotation, toe.localVector);
        t.tip = toe.joint + toe.worldVector;
        const float u = toeBendAngle(toe.joint.z, t.tip.z, toe.length);
        // A rotation by −u about x: u = 0.6 gives about (0.955, −0.296, 0, 0). It goes straight
        // into rotationC, and computeLocalQuats leaves the toes out.
        const SolverQuat bend =
            u != 0.0f ? SolverQuat{std::cos(u / 2.0f), -std::sin(u / 2.0f), 0.0f, 0.0f} : SolverQuat{};
        outputs[t.toe].rotationC = bend;
    }
}

void PositionSolver::endFrame(const std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs)
{
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        Segment &s = m_segments[k];
        s.lastPosition = outputs[k].position;
        s.previousJoint = s.joint;
        outputs[k].rotationA = s.rotation;
        outputs[k].name = inputs[k].name;
    }
    for (std::size_t toe : {SegLeftToe, SegRightToe}) {
        Segment &s = m_segments[toe];
        s.previousFootVector = s.footVector;
        s.previousSwingDisplacement = s.swingDisplacement;
    }
    m_previousLeftHeel = m_leftHeel;
    m_previousRightHeel = m_rightHeel;
    const bool cl = m_segments[SegLeftToe].contact;
    const bool cr = m_segments[SegRightToe].contact;
    // Remembers the side only when exactly one foot is in contact; with both or neither the last
    // answer stays.
    if (cl != cr)
        m_lastSingleContactLeft = cl;
    // Renewed after updateMovingFlag has compared with it.
    m_previousAnkleDistanceSq = m_ankleDistanceSq;
}

// Builds trunk, head and arms from the finished pelvis output, each joint at the end of the one
// before it. The synthesized rotations are written back into the caller's inputs, while corrected
// arm rotations go only to the outputs.
void PositionSolver::solveUpperBody(std::vector<boneInput> &inputs, std::vector<boneOutput> &out)
{
    const auto in = [&inputs](std::size_t k) -> SolverQuat & { return inputs[k].rotation; };
    const auto len = [this](std::size_t k) { return m_segments[k].length; };
    const auto O = [this](std::size_t k) { return m_offsets[k]; };

    // The spine is spread from two measured rotations: with the pelvis at 0° and T12 at 20° about
    // one axis, L3 gets 10° and T8, beyond T12, gets 25°. Both must be set before the positions
    // below use them.
    in(SegT8) = quatSlerp(in(SegPelvis), in(SegT12), 1.25f);
    in(SegL3) = quatSlerp(in(SegPelvis), in(SegT12), 0.5f);

    // clang-format takes the lambda `in` for the keyword of a for-in loop and glues `in(k) * O(k)`
    // into `in(k)*O(k)`.
    // clang-format off
    out[SegL3].position = out[SegPelvis].position + rotate(out[SegPelvis].rotationA, {0.0f, 0.0f, pelvisToL3});
    out[SegL3].rotationA = in(SegL3) * O(SegL3);
    out[SegT12].position = out[SegL3].position + rotate(out[SegL3].rotationA, {0.0f, 0.0f, len(SegL3)});
    out[SegT12].rotationA = in(SegT12) * O(SegT12);
    out[SegT8].position = out[SegT12].position + rotate(out[SegT12].rotationA, {0.0f, 0.0f, len(SegT12)});
    out[SegT8].rotationA = in(SegT8) * O(SegT8);
    // The neck has no rotation of its own here and follows T8.
    in(SegNeck) = in(SegT8);
    out[SegNeck].position = out[SegT8].position + rotate(out[SegT8].rotationA, {0.0f, 0.0f, len(SegT8)});
    out[SegNeck].rotationA = in(SegNeck) * O(SegNeck);
    out[SegHead].position = out[SegNeck].position + rotate(out[SegNeck].rotationA, {0.0f, 0.0f, len(SegNeck)});
    out[SegHead].rotationA = in(SegHead) * O(SegHead);
    // clang-format on

    in(SegLeftShoulder) = synthesizeShoulder(LimbSide::Left, len(SegLeftShoulder), in(SegT8), in(SegLeftShoulder));
    in(SegRightShoulder) = synthesizeShoulder(LimbSide::Right, len(SegRightShoulder), in(SegT8), in(SegRightShoulder));

    // One common starting point for both arms, set off from T8 in the frame of T8, so it leans
    // with the upper back.
    const SolverVec3 shoulderBase =
        out[SegT8].position + rotate(out[SegT8].rotationA, {-neckBaseOffset[0], 0.0f, len(SegT8) + neckBaseOffset[2]});
    const struct
    {
        LimbSide side;
        std::size_t shoulder;
        float direction;  // the arm extends along −x (right) or +x (left)
        std::size_t limb; // first of the two calibrated segments
    } arms[] = {{LimbSide::Right, SegRightShoulder, -1.0f, 0}, {LimbSide::Left, SegLeftShoulder, 1.0f, 2}};
    // clang-format off
    for (const auto &arm : arms) {
        const std::size_t sh = arm.shoulder;
        out[sh].position = shoulderBase;
        out[sh].rotationA = in(sh) * O(sh);
        for (std::size_t i = 0; i < 2; ++i) {
            const std::size_t k = sh + 1 + i;
            const std::size_t limb = arm.limb + i;
            SolverQuat q = in(k);
            // The correction is relative to T12, the upper back rotation that standardize was
            // given, so it must be applied with T12 and not with the synthesized T8.
            if (m_limbCalibrated[limb])
                q = correctLimb(arm.side, in(SegT12), in(k), m_limbCalibration[limb], m_limbAxis[limb]);
            out[k].position =
                out[k - 1].position + rotate(out[k - 1].rotationA, {arm.direction * len(k - 1), 0.0f, 0.0f});
            // The next segment starts from this rotation, so a corrected upper arm also moves the
            // forearm and the hand.
            out[k].rotationA = q * O(k);
        }
        const std::size_t hand = sh + 3;
        out[hand].position =
            out[hand - 1].position + rotate(out[hand - 1].rotationA, {arm.direction * len(hand - 1), 0.0f, 0.0f});
        out[hand].rotationA = in(hand) * O(hand);
    }
    // clang-format on
}

void PositionSolver::computeGlobalQuats(std::vector<boneOutput> &outputs) const
{
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        outputs[k].rotationB = m_segments[k].rotation * m_offsets[k];
    // Trunk and arms take rotationA because it holds the synthesized and corrected rotations; the
    // segments themselves keep only the measured ones.
    for (std::size_t k = SegL5; k <= SegLeftHand; ++k)
        outputs[k].rotationB = outputs[k].rotationA;
}

void PositionSolver::computeLocalQuats(std::vector<boneOutput> &outputs) const
{
    outputs[SegPelvis].rotationC = outputs[SegPelvis].rotationB;
    outputs[SegL5].rotationC = SolverQuat{};
    // A parent turned by 30° and a child by 50° about the same axis give 20°. L3 is taken against
    // the pelvis directly, as L5 keeps the identity.
    for (std::size_t k = SegL3; k < kSolverSegmentCount; ++k) {
        if (kParent[k] >= 0)
            outputs[k].rotationC = conj(outputs[static_cast<std::size_t>(kParent[k])].rotationB) * outputs[k].rotationB;
    }
    const float h = m_heading;
    // The heading turns the pelvis about its own z axis. It is applied here only, so the other
    // relative rotations do not contain it.
    outputs[SegPelvis].rotationC =
        outputs[SegPelvis].rotationB * SolverQuat{std::cos(h / 2.0f), 0.0f, 0.0f, std::sin(h / 2.0f)};
}

// Runs last and on the outputs alone: endFrame has already stored the positions, which must not
// carry the shift into the next frame.
void PositionSolver::recentreOutputs(std::vector<boneOutput> &outputs) const
{
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        outputs[k].position.x -= m_originOffset[0];
        outputs[k].position.y -= m_originOffset[1];
    }
}

std::vector<std::string> PositionSolver::standardize(bool enable, const ArmPose &first, const ArmPose &second)
{
    static const char *const limbNames[] = {"right upper arm", "right forearm", "left upper arm", "left forearm"};
    std::vector<std::string> refusals;
    // Without an upper back rotation in both poses nothing can be calibrated, so all corrections
    // are switched off and no refusal is reported.
    if (!enable || squaredNorm(first[0]) == 0.0f || squaredNorm(second[0]) == 0.0f) {
        m_limbCalibrated.fill(false);
        return refusals;
    }
    for (std::size_t limb = 0; limb < m_limbCalibration.size(); ++limb) {
        // Entry 0 of a pose is the upper back, so limb 0, the right upper arm, is entry 1.
        const std::size_t entry = limb + 1;
        const LimbSide side = limb < 2 ? LimbSide::Right : LimbSide::Left;
        if (squaredNorm(first[entry]) == 0.0f || squaredNorm(second[entry]) == 0.0f) {
            // An absent limb is only switched off; a refusal is reported just for poses that were
            // there but could not be used.
            m_limbCalibrated[limb] = false;
            continue;
        }
        std::string refusal;
        m_limbCalibrated[limb] =
            calibrateLimb(side, first[0], second[0], first[entry], second[entry], m_limbCalibration[limb], refusal);
        if (!m_limbCalibrated[limb])
            refusals.push_back(std::string(limbNames[limb]) + ": " + refusal);
    }
    return refusals;
}

std::size_t PositionSolver::stateValueCount() const
{
    std::size_t calibrated = 0;
    for (bool limb : m_limbCalibrated)
        calibrated += limb ? 1 : 0;
    // The fixed part is 23 segments × 7 vectors × 3 = 483, 8 vectors = 24, and 5 single values:
    // 512. Two calibrated limbs make it 526.
    return kStateFixedValues + kStateLimbValues * calibrated;
}

void PositionSolver::saveState(SolverState &state) const
{
    // Appends, so whatever the lists already hold stays in front of the state.
    const std::size_t at = state.values.size();
    state.values.resize(at + stateValueCount());
    std::array<std::uint8_t, kStateFlagCount> flags;
    saveState(state.values.data() + at, flags.data());
    state.flags.insert(state.flags.end(), flags.begin(), flags.end());
}

// Writes without bounds checks: the caller must provide stateValueCount() floats and
// kStateFlagCount flags. A change of order or content here must be matched in restoreState and in
// the counts.
void PositionSolver::saveState(float *values, std::uint8_t *flags) const
{
    float *v = values;
    const auto put = [&v](const SolverVec3 &p) {
        *v++ = p.x;
        *v++ = p.y;
        *v++ = p.z;
    };
    for (const Segment &s : m_segments) {
        for (const SolverVec3 *p : {&s.localVector, &s.lastPosition, &s.previousSwingDisplacement,
                                    &s.previousFootVector, &s.swingDisplacement, &s.previousJoint, &s.joint})
            put(*p);
    }
    for (const SolverVec3 *p : {&m_leftHeelLocal, &m_rightHeelLocal, &m_previousLeftHeel, &m_previousRightHeel,
                                &m_leftHeel, &m_rightHeel, &m_leftToeTip, &m_rightToeTip})
        put(*p);
    *v++ = m_heading;
    *v++ = m_previousAnkleDistanceSq;
    // Only calibrated limbs take up room; the limb flags tell the reader which ones are there.
    for (std::size_t limb = 0; limb < m_limbCalibration.size(); ++limb) {
        if (!m_limbCalibrated[limb])
            continue;
        const LimbCalibration &c = m_limbCalibration[limb];
        for (float value :
             {c.swingBase, c.twistBase, c.swingSlope, c.twistSlope, c.referenceAzimuth, c.referencePolar, c.stretch})
            *v++ = value;
    }
    *v++ = static_cast<float>(m_historyIndex);
    *v++ = m_originOffset[0];
    *v++ = m_originOffset[1];

    std::uint8_t *f = flags;
    for (bool flag : {needInit, rescaleRequested, m_lastSingleContactLeft, m_supportIsLeft})
        *f++ = flag;
    for (bool flag : m_limbCalibrated)
        *f++ = flag;
    for (bool flag : {m_leftHeelDown, m_leftFootDown, m_leftHeelLower, m_leftToeDown, m_rightHeelDown, m_rightFootDown,
                      m_rightHeelLower, m_rightToeDown})
        *f++ = flag;
    for (bool flag : m_growthHistory)
        *f++ = flag;
    *f++ = backToOriginRequested;
}

// Reads straight into the members, so a state that is too short leaves everything after the gap as
// it was before the call.
void PositionSolver::restoreState(const SolverState &state)
{
    StateCursor in(state);
    const auto restore = [&]() -> bool {
        for (Segment &s : m_segments) {
            for (SolverVec3 *p : {&s.localVector, &s.lastPosition, &s.previousSwingDisplacement, &s.previousFootVector,
                                  &s.swingDisplacement, &s.previousJoint, &s.joint})
                if (!in.read(*p))
                    return false;
        }
        for (SolverVec3 *p : {&m_leftHeelLocal, &m_rightHeelLocal, &m_previousLeftHeel, &m_previousRightHeel,
                              &m_leftHeel, &m_rightHeel, &m_leftToeTip, &m_rightToeTip})
            if (!in.read(*p))
                return false;
        if (!in.read(m_heading) || !in.read(m_previousAnkleDistanceSq))
            return false;
        for (bool *flag : {&needInit, &rescaleRequested, &m_lastSingleContactLeft, &m_supportIsLeft})
            if (!in.read(*flag))
                return false;
        // Has to come before the coefficients, since these flags decide how many of them the value
        // list holds.
        for (bool &flag : m_limbCalibrated)
            if (!in.read(flag))
                return false;
        for (std::size_t limb = 0; limb < m_limbCalibration.size(); ++limb) {
            if (!m_limbCalibrated[limb])
                continue;
            LimbCalibration &c = m_limbCalibration[limb];
            for (float *p : {&c.swingBase, &c.twistBase, &c.swingSlope, &c.twistSlope, &c.referenceAzimuth,
                             &c.referencePolar, &c.stretch})
                if (!in.read(*p))
                    return false;
        }
        for (bool *flag : {&m_leftHeelDown, &m_leftFootDown, &m_leftHeelLower, &m_leftToeDown, &m_rightHeelDown,
                           &m_rightFootDown, &m_rightHeelLower, &m_rightToeDown})
            if (!in.read(*flag))
                return false;
        for (bool &flag : m_growthHistory)
            if (!in.read(flag))
                return false;
        float index = 0.0f;
        if (!in.read(index))
            return false;
        // A damaged index must not address outside the history.
        m_historyIndex =
            std::isfinite(index) && index > -1.0f && index < float(kHistoryLength) ? static_cast<int>(index) : 0;
        return in.read(m_originOffset[0]) && in.read(m_originOffset[1]) && in.read(backToOriginRequested);
    };
    (void)restore();

    // The flag is not saved; it follows from the history, as after the solve that saved it.
    deriveMoving();
    // A restored solver that does not initialise must still solve with its offset table, which
    // the original wrote at its own initialisation.
    if (!needInit)
        updateOffsetQuats();
}
