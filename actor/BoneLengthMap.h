#pragma once

#include <QString>

#include <array>
#include <map>

// Bone key ("Spine", or parent and child run together as "Spine1Spine2") -> {x, y, z, length}
// of the segment vector in metres. A missing key reads as zeros.
using BoneLengthMap = std::map<QString, std::array<float, 4>>;

// The entry of `key` (Latin-1), zeros when the map lacks it.
inline std::array<float, 4> boneLengthOf(const BoneLengthMap &lengths, const char *key)
{
    const auto it = lengths.find(QString::fromLatin1(key));
    return it == lengths.end() ? std::array<float, 4>{} : it->second;
}
