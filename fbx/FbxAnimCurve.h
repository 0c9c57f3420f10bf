#pragma once

#include "fbx/FbxRecord.h"
#include "fbx/FbxTime.h"

#include <vector>

namespace fbx {

// One animation curve: keys with a time, a value, an interpolation and a tangent mode,
// kept in time order. Read from and written back to its "AnimationCurve" record.
class FbxAnimCurve
{
public:
    // Key attribute flags as the file stores them.
    enum Interpolation : std::int32_t { Constant = 0x2, Linear = 0x4, Cubic = 0x8 };
    enum TangentMode : std::int32_t { TangentAuto = 0x100, TangentUser = 0x400 };

    struct Key {
        FbxTime time;
        float value = 0.0f;
        std::int32_t flags = Linear | TangentAuto;
    };

    // Reads the keys of a curve record; false with a reason when its arrays disagree.
    [[nodiscard]] bool read(const FbxRecord &record, std::string &error);
    // Replaces the key arrays of the record by this curve's keys.
    void writeTo(FbxRecord &record) const;

    // Room for `count` keys, so that adding them in time order moves none.
    void reserve(std::size_t count) { keys_.reserve(count); }
    // Adds a key, or replaces the key already at that time; returns its index.
    std::size_t addKey(FbxTime time, float value, Interpolation interpolation = Linear,
                       TangentMode tangent = TangentAuto);
    const std::vector<Key> &keys() const { return keys_; }
    // The value at a time: linear between keys, held before the first and after the last.
    float evaluate(FbxTime time) const;

private:
    std::vector<Key> keys_;
};

} // namespace fbx
