/*
 * Prepares the solver's records for an actor. Both input builders start from fresh default records
 * and overwrite only the geometry, one from named bone lengths and the other from a flat float
 * array. Segments are matched to geometry by position alone, so the order of the values must
 * follow the solver's segment order.
 */
#include "actor/SegmentRecords.h"

#include <initializer_list>

namespace {

using Values = std::array<float, 4>;

Values sum(const BoneLengthMap &lengths, std::initializer_list<const char *> keys)
{
    // All four components are added, so the length is the sum of the parts' lengths, not the
    // length of the summed vector: 5 and 12 at right angles give 17, not 13.
    Values total{};
    for (const char *key : keys) {
        const Values v = boneLengthOf(lengths, key);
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
    Values pelvis = boneLengthOf(lengths, "Spine");
    // Only the length is doubled; the vector stays, so (0, 10, 0) with length 10 keeps its vector
    // and gets length 20.
    pelvis[3] *= 2.0f;
    // Segment order; shoulders sum the neck-to-shoulder and shoulder entries, length included.
    const Values values[] = {pelvis,
                             boneLengthOf(lengths, "Spine1Spine2"),
                             boneLengthOf(lengths, "Spine2"),
                             boneLengthOf(lengths, "Spine3"),
                             boneLengthOf(lengths, "Spine4"),
                             boneLengthOf(lengths, "NeckHead"),
                             boneLengthOf(lengths, "Head"),
                             sum(lengths, {"NeckRightShoulder", "RightShoulder"}),
                             boneLengthOf(lengths, "RightArm"),
                             boneLengthOf(lengths, "RightForeArm"),
                             boneLengthOf(lengths, "RightHandRightHandMiddle1"),
                             sum(lengths, {"NeckLeftShoulder", "LeftShoulder"}),
                             boneLengthOf(lengths, "LeftArm"),
                             boneLengthOf(lengths, "LeftForeArm"),
                             boneLengthOf(lengths, "LeftHandLeftHandMiddle1"),
                             boneLengthOf(lengths, "RightUpLeg"),
                             boneLengthOf(lengths, "RightLeg"),
                             boneLengthOf(lengths, "RightFoot"),
                             boneLengthOf(lengths, "RightToeBase"),
                             boneLengthOf(lengths, "LeftUpLeg"),
                             boneLengthOf(lengths, "LeftLeg"),
                             boneLengthOf(lengths, "LeftFoot"),
                             boneLengthOf(lengths, "LeftToeBase")};
    // Catches a missing or extra row, but not two rows swapped.
    static_assert(std::size(values) == kSolverSegmentCount);
    for (std::size_t i = 0; i < kSolverSegmentCount; ++i)
        setGeometry(out[i], values[i]);
}

void fillSegmentsFromArray(std::vector<boneInput> &out, const float *geometry)
{
    out = makeSolverInputs();
    // Reads 92 floats, four for each of 23 segments, so `geometry` must hold at least that many;
    // segment 2 takes indices 8 to 11.
    for (std::size_t i = 0; i < kSolverSegmentCount; ++i)
        setGeometry(out[i], {geometry[4 * i], geometry[4 * i + 1], geometry[4 * i + 2], geometry[4 * i + 3]});
}

void initSegmentNameList(std::vector<boneOutput> &out)
{
    out = makeSolverOutputs();
}
