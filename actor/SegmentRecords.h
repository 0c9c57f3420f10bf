#pragma once

#include "actor/BoneLengthMap.h"
#include "actor/solver/BoneRecords.h"

#include <vector>

// The solver's 23 input records (segment order) with the geometry of an actor's bone-length
// map: identity rotation, zero foot vector, no contact.
void buildSegmentList(std::vector<boneInput> &out, const BoneLengthMap &lengths);
// The same from a recording's geometry block: x, y, z, length of segment i at 4i .. 4i+3.
void fillSegmentsFromArray(std::vector<boneInput> &out, const float *geometry);
// 23 output records carrying the segment names.
void initSegmentNameList(std::vector<boneOutput> &out);
