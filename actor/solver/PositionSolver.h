#pragma once

#include "actor/solver/BoneRecords.h"
#include "actor/solver/LimbCalibration.h"

#include <array>
#include <string>
#include <vector>

// Body position solver of one actor: from the 23 segment rotations of a frame it decides the
// supporting foot, keeps it planted, moves the root over the ground, bends the toes, places
// the upper body and produces the rotations that drive the skeleton.
//
// Usage: set the trunk constants, then call solveFrame once per frame with 23 inputs and 23
// outputs in segment order (makeSolverInputs / makeSolverOutputs). The first solve, and the
// first after `needInit` is set, initialises from the stand pose. The solve replaces the input
// rotations of L3, T8, neck and both shoulders. A solver is used by one thread at a time; its
// offset quaternion table is its own, so solvers on different threads never interfere.
// Identical input gives bit-identical output.
class PositionSolver
{
public:
    PositionSolver();

    // One normal solve. Inputs and outputs must hold 23 records each, and every input value
    // must be finite; otherwise nothing is solved, state and outputs stay as they were and
    // false is returned.
    [[nodiscard]] bool solveFrame(std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs);
    // A solve whose support foot is given by supportMarkLeft / supportMarkRight.
    [[nodiscard]] bool solveFrameForcedContact(std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs);
    // Re-solve of an amended frame: takes {left, right, forced}, solves forced when the third
    // byte is set, and writes the solver's marks back (after a normal solve: the support chosen).
    [[nodiscard]] bool resolveFrame(ifDerivation &contact, std::vector<boneInput> &inputs,
                                    std::vector<boneOutput> &outputs);

    // Arm calibration from the T pose (first) and S pose (second). A limb without samples (a
    // zero rotation) stays uncalibrated silently; one whose poses cannot give a stable
    // correction stays uncalibrated too, with a line saying why in the returned list.
    std::vector<std::string> standardize(bool enable, const ArmPose &first, const ArmPose &second);
    // Rewrites this solver's offset quaternion table from inclineAngle.
    void updateOffsetQuats();

    // Appends the saved state to `state` (512 + 7·n floats, 22 flags).
    void saveState(SolverState &state) const;
    // The same written in place: stateValueCount() values and kStateFlagCount flags, 0 or 1.
    void saveState(float *values, std::uint8_t *flags) const;
    std::size_t stateValueCount() const;
    static constexpr std::size_t kStateFlagCount = 22;
    // Sets the solver from a saved state; a short list stops the restore at the first missing
    // value, keeping what was read. A restored solver that will not initialise gets its offset
    // table rewritten, so it continues exactly as the solver that saved the state.
    void restoreState(const SolverState &state);

    ifDerivation contactBytes() const { return {supportMarkLeft, supportMarkRight, forcedMode}; }
    void setContactBytes(const ifDerivation &bytes);

    // Read access for the owner's displays and for checks.
    const SolverQuat &offsetQuat(std::size_t segment) const { return m_offsets[segment]; }
    bool supportIsLeft() const { return m_supportIsLeft; }
    bool moving() const { return m_moving; }
    int historyIndex() const { return m_historyIndex; }
    bool limbCalibrated(std::size_t limb) const { return m_limbCalibrated[limb]; }
    const LimbCalibration &limbCalibration(std::size_t limb) const { return m_limbCalibration[limb]; }
    const SolverVec3 &leftHeel() const { return m_leftHeel; }
    const SolverVec3 &rightHeel() const { return m_rightHeel; }

    // Trunk constants, written by the owner before solving.
    float pelvisToL3 = 0.05f;              // pelvis point to L3 along the pelvis z axis
    std::array<float, 3> neckBaseOffset{}; // shoulder base relative to T8 (x, y, z)

    // Requests acted on (and cleared) by the next solve.
    bool needInit = true;
    bool rescaleRequested = false;
    bool backToOriginRequested = false;

    float inclineAngle = 6.0f; // leg incline, degrees
    // While set, every solve first rewrites the offset table (set by the take loader, whose
    // restored solver never initialises).
    bool offsetCorrection = false;
    std::uint8_t supportMarkLeft = 0;
    std::uint8_t supportMarkRight = 0;
    std::uint8_t forcedMode = 0;

private:
    struct Segment
    {
        float length = 0.0f;
        SolverQuat rotation;
        SolverVec3 worldVector;
        SolverVec3 localVector;
        bool contact = false;
        SolverVec3 lastPosition;
        SolverVec3 swingDisplacement;
        SolverVec3 previousSwingDisplacement;
        SolverVec3 footVector;
        SolverVec3 previousFootVector;
        SolverVec3 joint;
        SolverVec3 previousJoint;
    };
    enum class Entry { Normal, Forced };
    static constexpr int kHistoryLength = 5;
    // Saved values: 7 vectors per segment, 8 heel and toe vectors, heading, ankle distance,
    // history index and origin offset; then 7 per calibrated arm segment.
    static constexpr std::size_t kStateFixedValues = 3 * (7 * kSolverSegmentCount + 8) + 5;
    static constexpr std::size_t kStateLimbValues = 7;

    static bool acceptable(const std::vector<boneInput> &inputs, const std::vector<boneOutput> &outputs);
    bool solve(Entry entry, std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs);
    void copyInputs(const std::vector<boneInput> &inputs);
    void initFirstFrame(const std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs);
    void initStandPose();
    void rescaleSegments(const std::vector<boneInput> &inputs);
    void updateWorldVectors();
    void accumulateSwing();
    void updateContactFlags();
    void decideSupport();
    void decideForcedSupport();
    void updateMovingFlag();
    void deriveMoving();
    void writeLegOutputs(std::vector<boneOutput> &outputs) const;
    void bendToes(std::vector<boneOutput> &outputs);
    void endFrame(const std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs);
    void solveUpperBody(std::vector<boneInput> &inputs, std::vector<boneOutput> &outputs);
    void computeGlobalQuats(std::vector<boneOutput> &outputs) const;
    void computeLocalQuats(std::vector<boneOutput> &outputs) const;
    void recentreOutputs(std::vector<boneOutput> &outputs) const;

    // The two legs are mirror images: each step below works on the given side.
    enum Side { Left, Right };
    struct Leg
    {
        SolverVec3 &heel;
        const SolverVec3 &previousHeel;
        const SolverVec3 &heelWorld;
        const SolverVec3 &toeTip;
        bool heelLower;
        int upperLeg, lowerLeg, foot, toe;
    };
    Leg leg(Side side);
    void markSupport(Side side);
    // Plants the side's lower point (heel or toe) where it was, on the ground.
    void support(Side side);
    // Keeps the side's lower point where it was, height included.
    void hold(Side side);
    // Support passes to `side` when its heel is below the ground, its toe tip is not and the
    // actor stands still.
    void handOverTo(Side side);
    void groundLowestPoint(bool onlyBelowGround);
    void followSwing();
    // The whole leg chain placed from the side's toe, heel or ankle: up that leg to the pelvis
    // and down the other.
    void chainFromToe(Side side);
    void chainFromHeel(Side side);
    void chainFromAnkle(Side side);

    std::array<Segment, kSolverSegmentCount> m_segments;
    std::array<SolverQuat, kSolverSegmentCount> m_offsets{};
    // The incline the offset table was last written for.
    float m_offsetsIncline = 0.0f;
    bool m_offsetsWritten = false;

    SolverVec3 m_leftHeelLocal, m_rightHeelLocal;
    SolverVec3 m_leftHeelWorld, m_rightHeelWorld;
    SolverVec3 m_leftHeel, m_rightHeel;
    SolverVec3 m_previousLeftHeel, m_previousRightHeel;
    float m_heelRatio = 0.5f;
    SolverVec3 m_leftToeTip, m_rightToeTip;
    float m_ankleDistanceSq = 0.0f;
    float m_previousAnkleDistanceSq = 0.0f;
    float m_heading = 0.0f;
    std::array<float, 2> m_originOffset{};

    bool m_lastSingleContactLeft = true;
    bool m_supportIsLeft = true;
    bool m_moving = false;
    std::array<bool, kHistoryLength> m_growthHistory{true, true, true, true, true};
    int m_historyIndex = 0;
    bool m_leftHeelDown = true, m_leftToeDown = true, m_leftFootDown = false, m_leftHeelLower = true;
    bool m_rightHeelDown = true, m_rightToeDown = true, m_rightFootDown = false, m_rightHeelLower = true;

    std::array<LimbCalibration, 4> m_limbCalibration{};
    std::array<bool, 4> m_limbCalibrated{};
    std::array<SolverVec3, 4> m_limbAxis{};

    // The flags saveState writes: needInit, rescaleRequested, the last single contact and the
    // support side; each limb's calibration; the eight heel, foot and toe marks; the growth
    // history; backToOriginRequested.
    static_assert(kStateFlagCount == 4 + std::tuple_size_v<decltype(m_limbCalibrated)> + 8 + kHistoryLength + 1);
};
