/*
 * Keeps a table of numbered body dimensions consistent and turns such a table into scale factors
 * for bones. calculateBoneLen tests one entered value and, once it is accepted, recomputes the
 * dimensions that depend on it, so that the parts still add up to their whole; a refused value
 * changes nothing. tableToBoneScales divides a target table by the dimensions measured from the
 * current bone lengths, and fills its result only when every factor is usable.
 */
#include "setup/BodyDimensionRules.h"

#include <cmath>

namespace {

// Shares of the remainder each rule hands to the next dimension of its chain.
constexpr double torsoShareOfTrunk = 0.6501783092091462;
constexpr double neckShareOfNeckAndHead = 0.3274166466778604;
constexpr double shinShareOfLeg = 0.45314222712238145;
constexpr double forearmShareOfArm = 0.3252229299363057;
constexpr double upperArmShareOfArm = 0.6662261657542004;

// A missing key reads as 0. Where that is a divisor the quotient becomes infinite or NaN, which
// usable() refuses.
float mapField(const BoneLengthMap &map, const char *key, int field)
{
    const auto it = map.find(QString::fromLatin1(key));
    return it == map.end() ? 0.0f : it->second[std::size_t(field)];
}

bool usable(float factor)
{
    return std::isfinite(factor) && factor > 0.0f;
}

} // namespace

float BodyDimensionRules::value(int index) const
{
    const auto it = m_values.find(index);
    return it == m_values.end() ? 0.0f : it->second;
}

float BodyDimensionRules::footSlopeOf(const BoneLengthMap &boneLengths)
{
    const float length = mapField(boneLengths, "LeftFoot", 3);
    const float a = std::fabs(mapField(boneLengths, "LeftFoot", 1)) / length;
    // Turns a sine into the tangent of the same angle: 6 over a length of 10 gives 0.6 / 0.8 =
    // 0.75. Field 1 has to be smaller than the length, or the root is zero or undefined.
    return a / std::sqrt(1.0f - a * a);
}

// Torso, neck and head share what the height leaves above the crotch.
void BodyDimensionRules::splitTorsoRest()
{
    set(3, neckShareOfNeckAndHead * (value(0) - value(1) - value(2)));
    set(4, value(0) - value(1) - value(2) - value(3));
}

void BodyDimensionRules::splitLegRest()
{
    set(10, value(1) - value(8) - value(9));
}

// Recomputes the arm chain after `index` (11 hand, 12 forearm or 13 upper arm) was set.
void BodyDimensionRules::splitArmFrom(int index)
{
    // Each share applies to what the dimensions before it leave. With value(6) = 180 and a hand of
    // 20, the other three become about 22.8, 31.5 and 15.8, which fill the half span of 90.
    const double half = value(6) / 2.0;
    if (index <= 11)
        set(12, forearmShareOfArm * (half - value(11)));
    if (index <= 12)
        set(13, upperArmShareOfArm * (half - value(11) - value(12)));
    set(14, half - value(11) - value(12) - value(13));
}

bool BodyDimensionRules::calculateBoneLen(int nIndex, double dLen)
{
    // The tests below negate the accepted range instead of naming the refused one, so NaN, which
    // fails each comparison, is refused too. The `v + 1 <` form leaves more than 1 for the rest of
    // the chain.
    const double v = dLen;
    const double k = m_footSlope;
    switch (nIndex) {
    // The four shares add up to 1: a height of 170 gives 88.96, 52.69, 9.28 and 19.07. The leg
    // chain hangs on value(1) and is redone after it; the arm chain is not touched.
    case 0:
        if (!(v >= 50))
            return false;
        set(0, v);
        set(1, 0.5233 * value(0));
        set(2, 0.30994 * value(0));
        set(3, 0.0546 * value(0));
        set(4, 0.11216 * value(0));
        calculateBone_HIP_HEIGHT();
        return true;
    case 1:
        if (!(v + 1 < value(0)))
            return false;
        set(1, v);
        set(2, torsoShareOfTrunk * (value(0) - value(1)));
        splitTorsoRest();
        calculateBone_HIP_HEIGHT();
        return true;
    case 2:
        if (!(v + 1 < double(value(0)) - value(1)))
            return false;
        set(2, v);
        splitTorsoRest();
        return true;
    case 3:
        if (!(v + 1 < double(value(0)) - value(1) - value(2)))
            return false;
        set(3, v);
        set(4, value(0) - value(1) - value(2) - value(3));
        return true;
    case 5:
        if (!(v >= 4 && v <= 50))
            return false;
        set(5, v);
        return true;
    case 6:
        if (!(v >= 40))
            return false;
        set(6, v);
        calculateBone_WINGSPAN();
        return true;
    // Cases 7 and 8 test the same relation from both sides, slope * value(8) < value(7). With a
    // slope of 2 and value(8) = 9, value(7) must exceed 18.
    case 7:
        if (!(v >= 1 && v <= 40 && k * value(8) < v))
            return false;
        set(7, v);
        return true;
    case 8:
        if (!(v + 1 < value(1) && k * v < value(7) && v >= 2))
            return false;
        set(8, v);
        set(9, shinShareOfLeg * (value(1) - value(8)));
        splitLegRest();
        return true;
    case 9:
        if (!(v + 1 < double(value(1)) - value(8)))
            return false;
        set(9, v);
        splitLegRest();
        return true;
    case 11:
    case 12:
    case 13: {
        // Dimensions nearer the hand are kept and limit the new one. With a half span of 90, a
        // hand of 20 and a forearm of 23, the upper arm must stay below 46.
        double left = value(6) / 2.0;
        for (int i = 11; i < nIndex; ++i)
            left -= value(i);
        if (!(v + 1 < left))
            return false;
        set(nIndex, v);
        splitArmFrom(nIndex);
        return true;
    }
    default:
        // The remainders 4, 10 and 14 end here as well: nothing is stored, and true only means
        // that nothing was refused.
        return true;
    }
}

void BodyDimensionRules::calculateBone_HIP_HEIGHT()
{
    // The largest value(8) the foot allows. With value(7) = 12, slope 2 and value(1) = 80 it is 6,
    // less than the wanted 7.44, so value(8) becomes 5.9 and the missing 1.54 goes to value(10):
    // 5.9 + 32.88 + 41.22 = 80.
    const double highestAnkle = value(7) / m_footSlope;
    const double ankle = 0.093 * value(1);
    if (ankle < highestAnkle) {
        set(8, ankle);
        set(9, 0.411 * value(1));
        set(10, 0.496 * value(1));
    } else {
        set(8, highestAnkle - 0.1);
        set(9, 0.411 * value(1));
        set(10, (ankle - highestAnkle + 0.1) + 0.496 * value(1));
    }
}

void BodyDimensionRules::calculateBone_WINGSPAN()
{
    // These shares also add up to 1: a half span of 90 gives 19.35, 22.98, 31.76 and 15.91.
    const double half = value(6) / 2.0;
    set(11, 0.215 * half);
    set(12, 0.2553 * half);
    set(13, 0.3529 * half);
    set(14, 0.1768 * half);
}

bool BodyDimensionRules::tableToBoneScales(const BodyDimensions &target, const BoneLengthMap &boneLengths,
                                           BoneScales &scales, QString &error)
{
    BodyDimensionRules table;
    table.m_values = target;
    BodyDimensions measured;
    convertBoneLengthsToParams(boneLengths, measured);
    const auto T = [&](int i) { return table.value(i); };
    const auto S = [&](int i) { return measured[i]; };
    // Map lengths are multiplied by 100 below to match the table's unit.
    const auto length = [&](const char *key) { return mapField(boneLengths, key, 3); };

    std::map<std::string, float> f;
    const float hip = T(5) / S(5);
    f["Spine1"] = hip;
    f["Spine"] = hip;

    // What the torso leaves above the pelvis and the lowest lumbar bone goes to the upper spine,
    // shared in proportion to the current lengths.
    const float pelvis = length("Spine1Spine2") * 100 * hip;
    const float hipDrop = std::fabs(mapField(boneLengths, "Spine1LeftUpLeg", 2)) * 100 * hip;
    const float rest = T(2) - pelvis - hipDrop;
    if (!(rest > 0.0f)) {
        error = QStringLiteral("身长不能小于骨盆和腰部的长度之和");
        return false;
    }
    const float l2 = length("Spine2"), l3 = length("Spine3"), l4 = length("Spine4");
    // Lengths of 0.1, 0.1 and 0.2 with a rest of 48 get 12, 12 and 24, so each of the three bones
    // is scaled by 1.2.
    const float p2 = rest * l2 / (l2 + l3 + l4);
    const float p3 = (rest - p2) * l3 / (l3 + l4);
    const float p4 = rest - p2 - p3;
    f["Spine2"] = p2 / (l2 * 100);
    f["Spine3"] = p3 / (l3 * 100);
    f["Spine4"] = p4 / (l4 * 100);

    f["Neck"] = T(3) / S(3);
    f["Head"] = T(4) / S(4);
    const struct
    {
        const char *side;
        int index;
    } limbs[] = {{"Shoulder", 14}, {"Arm", 13}, {"ForeArm", 12}, {"Hand", 11}, {"UpLeg", 10}, {"Leg", 9}, {"Foot", 8}};
    for (const auto &limb : limbs) {
        const float factor = T(limb.index) / S(limb.index);
        f[std::string("Left") + limb.side] = factor;
        f[std::string("Right") + limb.side] = factor;
    }
    // The toe makes up the foot length that the scaled foot bone leaves.
    const float footScale = f["LeftFoot"];
    // With a target of 25 and 18 taken by the scaled foot bone, a toe of 6 is scaled by 7 / 6. If
    // the foot bone alone reaches the target, the factor is not positive and is refused below.
    const float toe =
        (T(7) - std::fabs(mapField(boneLengths, "LeftFoot", 1)) * 100 * footScale) / (length("LeftToeBase") * 100);
    f["LeftToeBase"] = toe;
    f["RightToeBase"] = toe;

    for (const auto &[bone, factor] : f) {
        if (!usable(factor)) {
            error = QStringLiteral("骨骼 %1 的缩放比例无效").arg(QString::fromStdString(bone));
            return false;
        }
    }
    const float hipsChange = (T(1) - S(1)) / 100;
    if (!std::isfinite(hipsChange)) {
        error = QStringLiteral("跨高无效");
        return false;
    }
    // The result is written only after the last test, so a false return leaves `scales` as it was.
    scales.factors = std::move(f);
    scales.hipsChange = hipsChange;
    return true;
}
