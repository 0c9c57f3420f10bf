#pragma once

#include "fbx/FbxRecord.h"
#include "fbx/FbxTime.h"

#include <vector>

namespace fbx {

// One animation curve: keys with a time, a value, an interpolation and a tangent mode,
// kept in time order. Read from and written back to its "AnimationCurve" record.
// The keys are held as the file holds them (times, values, and the attributes as runs of equal
// keys), so a long curve is written without a copy and curves may share one time array.
class FbxAnimCurve
{
public:
    // Key attribute flags as the file stores them.
    enum Interpolation : std::int32_t { Constant = 0x2, Linear = 0x4, Cubic = 0x8 };
    enum TangentMode : std::int32_t { TangentAuto = 0x100, TangentUser = 0x400 };

    struct Key
    {
        FbxTime time;
        float value = 0.0f;
        std::int32_t flags = Linear | TangentAuto;
    };

    // Reads the keys of a curve record; false with a reason when its arrays disagree.
    [[nodiscard]] bool read(const FbxRecord &record, std::string &error);
    // Replaces the key arrays of the record by this curve's keys (sharing, not copying, them).
    void writeTo(FbxRecord &record) const;

    // Adds a key, or replaces the key already at that time; returns its index.
    std::size_t addKey(FbxTime time, float value, Interpolation interpolation = Linear,
                       TangentMode tangent = TangentAuto);
    // Replaces every key: `ticks` in increasing order, one value each, all keys linear with
    // automatic tangents. The arrays are taken as they are, shared with whoever else holds them.
    void setKeys(FbxArray<std::int64_t> ticks, FbxArray<float> values);

    std::size_t keyCount() const { return m_times.size(); }
    Key key(std::size_t index) const;
    // The value at a time: linear between keys, held before the first and after the last.
    float evaluate(FbxTime time) const;

private:
    std::int32_t flagsAt(std::size_t index) const;
    // Adds `count` keys' attributes after the last, joining the last run when they are equal.
    void appendRun(std::int32_t flags, std::int32_t count);

    FbxArray<std::int64_t> m_times;
    FbxArray<float> m_values;
    // Runs of consecutive keys with equal attributes: the attributes and the length of each run.
    std::vector<std::int32_t> m_runFlags;
    std::vector<std::int32_t> m_runLengths;
};

} // namespace fbx
