#pragma once

#include <QString>

#include <array>
#include <map>

// Bone key ("Spine", or parent and child run together as "Spine1Spine2") -> {x, y, z, length}
// of the segment vector in metres. A missing key reads as zeros.
using BoneLengthMap = std::map<QString, std::array<float, 4>>;
