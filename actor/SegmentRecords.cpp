#include "actor/SegmentRecords.h"

#include <initializer_list>

namespace {

using Values = std::array<float, 4>;

Values lookup(const BoneLengthMap &lengths, const char *key)
{
    const auto it = lengths.find(QString::fromLatin1(key));
    return it == lengths.end() ? Values{} : it->second;
}

Values sum(const BoneLengthMap &lengths, std::initializer_list<const char *> keys)
{
    Values total{};
    for (const char *key : keys) {
        const Values v = lookup(lengths, key);
        for (std::size_t i = 0; i < 4; ++i)
            total[i] += v[i];
    }
    return total;
}

void setGeometry(boneInput &record, const Values &v)
{
    record.segmentVector = {v[0], v[1], v[2]};
    record.length = v[3];
}

} // namespace

void buildSegmentList(std::vector<boneInput> &out, const BoneLengthMap &lengths)
{
    out = makeSolverInputs();
    Values pelvis = lookup(lengths, "Spine");
    pelvis[3] *= 2.0f;
    // Segment order; shoulders sum the neck-to-shoulder and shoulder entries, length included.
    const Values values[] = {
        pelvis,
        lookup(lengths, "Spine1Spine2"),
        lookup(lengths, "Spine2"),
        lookup(lengths, "Spine3"),
        lookup(lengths, "Spine4"),
        lookup(lengths, "NeckHead"),
        lookup(lengths, "Head"),
        sum(lengths, {"NeckRightShoulder", "RightShoulder"}),
        lookup(lengths, "RightArm"),
        lookup(lengths, "RightForeArm"),
        lookup(lengths, "RightHandRightHandMiddle1"),
        sum(lengths, {"NeckLeftShoulder", "LeftShoulder"}),
        lookup(lengths, "LeftArm"),
        lookup(lengths, "LeftForeArm"),
        lookup(lengths, "LeftHandLeftHandMiddle1"),
        lookup(lengths, "RightUpLeg"),
        lookup(lengths, "RightLeg"),
        lookup(lengths, "RightFoot"),
        lookup(lengths, "RightToeBase"),
        lookup(lengths, "LeftUpLeg"),
        lookup(lengths, "LeftLeg"),
        lookup(lengths, "LeftFoot"),
        lookup(lengths, "LeftToeBase")};
    static_assert(std::size(values) == kSolverSegmentCount);
    for (std::size_t i = 0; i < kSolverSegmentCount; ++i)
        setGeometry(out[i], values[i]);
}

void fillSegmentsFromArray(std::vector<boneInput> &out, const float *geometry)
{
    out = makeSolverInputs();
    for (std::size_t i = 0; i < kSolverSegmentCount; ++i)
        setGeometry(out[i], {geometry[4 * i], geometry[4 * i + 1], geometry[4 * i + 2], geometry[4 * i + 3]});
}

void initSegmentNameList(std::vector<boneOutput> &out)
{
    out = makeSolverOutputs();
}
