#pragma once

#include "actor/BoneLengthMap.h"

#include <map>

// The performer's 15 body dimensions in centimetres, keyed by their row index 0..14 (height,
// crotch, torso, neck, head, hip width, arm span, foot, ankle, shin, thigh, hand, forearm, upper
// arm, one shoulder), measured on an actor's bone-length map. The left side stands for both.
// The body-dimension editor shows them and every recording stores them.
void convertBoneLengthsToParams(const BoneLengthMap &lengths, std::map<int, float> &values);
