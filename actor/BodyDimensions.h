#pragma once

#include "actor/BoneLengthMap.h"

#include <map>

// The performer's 15 body dimensions in centimetres, keyed by their row in the body-dimension
// editor (0 height .. 14 shoulder width); recordings store them in ascending index order.
// A missing index reads as 0.
using BodyDimensions = std::map<int, float>;

inline constexpr int bodyDimensionCount = 15;

// Measures the 15 dimensions on a skeleton's bone-length map (metres); the body's left side
// stands for both. A missing key counts as zeros.
void convertBoneLengthsToParams(const BoneLengthMap &boneLengths, BodyDimensions &values);
