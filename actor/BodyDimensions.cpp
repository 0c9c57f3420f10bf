/*
 * Derives the body dimensions by adding up bone-length entries and turning metres into
 * centimetres. Single segments are filled before the totals that read them, so the order of the
 * assignments matters.
 */
#include "actor/BodyDimensions.h"

#include <cmath>

namespace {

enum Field { X = 0, Y = 1, Z = 2, Length = 3 };

float field(const BoneLengthMap &map, const char *key, Field which)
{
    const auto it = map.find(QString::fromLatin1(key));
    // find, unlike operator[], adds no entry to the map for a missing key.
    return it == map.end() ? 0.0f : it->second[which];
}

float absField(const BoneLengthMap &map, const char *key, Field which)
{
    return std::fabs(field(map, key, which));
}

} // namespace

void convertBoneLengthsToParams(const BoneLengthMap &m, BodyDimensions &values)
{
    values[7] = (absField(m, "LeftFoot", Y) + absField(m, "LeftToeBase", Y)) * 100;
    values[8] = absField(m, "LeftFoot", Z) * 100;
    values[9] = absField(m, "LeftLeg", Length) * 100;
    values[10] = absField(m, "LeftUpLeg", Length) * 100;
    // Leg length from ankle height, shin and thigh: 8 + 42 + 43 gives 93. values[0] needs this sum
    // and the next three.
    values[1] = values[8] + values[9] + values[10];
    values[2] = (absField(m, "Spine1Spine2", Length) + absField(m, "Spine1LeftUpLeg", Z) + absField(m, "Spine2", Length)
                 + absField(m, "Spine3", Length) + absField(m, "Spine4", Length))
                * 100;
    values[3] = absField(m, "NeckHead", Length) * 100;
    values[4] = field(m, "Head", Length) * 100;
    values[0] = values[1] + values[2] + values[3] + values[4];
    // The sideways offset of one hip, doubled for both sides: an X of -0.09 gives 18.
    values[5] = absField(m, "Spine1LeftUpLeg", X) * 2 * 100;
    values[11] = (field(m, "LeftHandLeftHandMiddle1", Length) + field(m, "LeftHandMiddle1", Length)
                  + field(m, "LeftHandMiddle2", Length) + field(m, "LeftHandMiddle3", Length))
                 * 100;
    values[12] = absField(m, "LeftForeArm", Length) * 100;
    values[13] = absField(m, "LeftArm", Length) * 100;
    values[14] = (absField(m, "LeftShoulder", Length) + absField(m, "NeckLeftShoulder", X)) * 100;
    // Hand, forearm, upper arm and shoulder of one side, doubled, make the arm span.
    values[6] = (values[11] + values[12] + values[13] + values[14]) * 2;
}
