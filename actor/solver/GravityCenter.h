#pragma once

#include "actor/solver/SolverMath.h"

#include <array>
#include <cstdint>
#include <vector>

// Whole-body centre of mass from 20 joint points (Hips, Spine3, Neck, HeadNub, LeftArm,
// LeftForeArm, LeftHand, LeftHandMiddleNub, RightArm, RightForeArm, RightHand,
// RightHandMiddleNub, LeftUpLeg, LeftLeg, LeftFoot, LeftToeBase, RightUpLeg, RightLeg,
// RightFoot, RightToeBase) with a fixed table of 15 body segments. The table's masses add up
// to 100.01 percent; the sum is divided by that total so that the centre moves with the body.
class GravityCenter
{
public:
    static constexpr std::size_t kJointCount = 20;
    static constexpr std::size_t kSegmentCount = 15;

    struct SegmentCom
    {
        std::int32_t proximal = 0;
        std::int32_t distal = 0;
        SolverVec3 centre;
        float massPercent = 0.0f;
        float centreRatioPercent = 0.0f;
    };

    GravityCenter();

    // Writes the centre of mass into `result`, in the frame of the joints. Fewer than 20
    // joints: returns false and leaves `result` unchanged.
    [[nodiscard]] bool calculate(const std::vector<SolverVec3> &joints, SolverVec3 &result);

    const std::array<SegmentCom, kSegmentCount> &segments() const { return m_segments; }

private:
    std::array<SegmentCom, kSegmentCount> m_segments;
    float m_massFraction = 0.0f; // total of the table's masses / 100
};
