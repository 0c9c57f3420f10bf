#include "actor/BodyDimensions.h"

#include <cmath>
#include <initializer_list>

namespace {

enum Field { X = 0, Y = 1, Z = 2, Length = 3 };

float field(const BoneLengthMap &lengths, const char *key, Field f)
{
    const auto it = lengths.find(QString::fromLatin1(key));
    return it == lengths.end() ? 0.0f : it->second[f];
}

float absField(const BoneLengthMap &lengths, const char *key, Field f)
{
    return std::fabs(field(lengths, key, f));
}

} // namespace

void convertBoneLengthsToParams(const BoneLengthMap &lengths, std::map<int, float> &values)
{
    const auto cm = [](float metres) { return metres * 100.0f; };
    values[7] = cm(absField(lengths, "LeftFoot", Y) + absField(lengths, "LeftToeBase", Y));
    values[8] = cm(absField(lengths, "LeftFoot", Z));
    values[9] = cm(absField(lengths, "LeftLeg", Length));
    values[10] = cm(absField(lengths, "LeftUpLeg", Length));
    values[1] = values[8] + values[9] + values[10];
    values[2] = cm(absField(lengths, "Spine1Spine2", Length) + absField(lengths, "Spine1LeftUpLeg", Z) +
                   absField(lengths, "Spine2", Length) + absField(lengths, "Spine3", Length) +
                   absField(lengths, "Spine4", Length));
    values[3] = cm(absField(lengths, "NeckHead", Length));
    values[4] = cm(field(lengths, "Head", Length));
    values[0] = values[1] + values[2] + values[3] + values[4];
    values[5] = cm(absField(lengths, "Spine1LeftUpLeg", X) * 2.0f);
    float hand = 0.0f;
    for (const char *key : {"LeftHandLeftHandMiddle1", "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3"})
        hand += field(lengths, key, Length);
    values[11] = cm(hand);
    values[12] = cm(absField(lengths, "LeftForeArm", Length));
    values[13] = cm(absField(lengths, "LeftArm", Length));
    values[14] = cm(absField(lengths, "LeftShoulder", Length) + absField(lengths, "NeckLeftShoulder", X));
    values[6] = (values[11] + values[12] + values[13] + values[14]) * 2.0f;
}
