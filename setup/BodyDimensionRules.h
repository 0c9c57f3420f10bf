#pragma once

#include "actor/BodyDimensions.h"

#include <QString>

#include <map>
#include <string>

// The rules that keep the body dimensions consistent while they are typed, and the rule that
// turns them into bone scale factors. Indices are those of BodyDimensions: 0 height,
// 1 crotch height, 2 torso, 3 neck, 4 head, 5 hip width, 6 arm span, 7 foot, 8 ankle height,
// 9 shin, 10 thigh, 11 hand, 12 forearm, 13 upper arm, 14 shoulder (one side).
class BodyDimensionRules
{
public:
    // Per-bone scale factors and the change of the hips height in metres, for
    // ActorModel::updateBoneLength.
    struct BoneScales
    {
        std::map<std::string, float> factors;
        float hipsChange = 0.0f;
    };

    // Checks a typed dimension against the others; when accepted, stores it and recomputes the
    // dimensions that follow from it, the last one of its chain taking the remainder:
    // height = crotch + torso + neck + head, crotch = ankle + shin + thigh,
    // arm span / 2 = hand + forearm + upper arm + shoulder. Returns false, changing nothing,
    // when refused; an index without a rule (the derived rows) is accepted and changes nothing.
    bool calculateBoneLen(int nIndex, double dLen);
    // Splits the crotch height into ankle, shin and thigh; the ankle stays below what the foot
    // length allows at the model's foot slope.
    void calculateBone_HIP_HEIGHT();
    // Splits half the arm span into hand, forearm, upper arm and shoulder.
    void calculateBone_WINGSPAN();

    // The scale factors that give the skeleton measured in `boneLengths` the dimensions
    // `target`. Refuses, with the reason in `error`, a torso shorter than the pelvis and lumbar
    // parts it must hold, and any factor that is zero, negative or not finite.
    [[nodiscard]] static bool tableToBoneScales(const BodyDimensions &target, const BoneLengthMap &boneLengths,
                                                BoneScales &scales, QString &error);

    // Tangent of the foot bone's slope: how much foot length one centimetre of ankle height takes.
    static float footSlopeOf(const BoneLengthMap &boneLengths);

    float value(int index) const;

    BodyDimensions m_values;
    // 1 until a model is measured.
    float m_footSlope = 1.0f;

private:
    void set(int index, double value) { m_values[index] = static_cast<float>(value); }
    void splitTorsoRest();
    void splitLegRest();
    void splitArmFrom(int index);
};
