#include "fbx/FbxAnimCurve.h"

#include <algorithm>
#include <cstring>

namespace fbx {

namespace {

// Tangent weights of 1/3 for both sides, packed as two 16-bit ten-thousandths.
constexpr std::int32_t defaultWeights = 3333 | (3333 << 16);

float packedWeights()
{
    float value = 0;
    std::memcpy(&value, &defaultWeights, sizeof(value));
    return value;
}

const FbxProperty *firstValue(const FbxRecord &record, const char *name)
{
    const FbxRecord *child = record.child(name);
    return child ? child->property(0) : nullptr;
}

void setChild(FbxRecord &record, const char *name, FbxProperty value)
{
    value.setEncoding(FbxProperty::ArrayEncoding::Automatic);
    FbxRecord *child = record.child(name);
    if (!child)
        child = &record.add(name);
    // Moved, not copied: a long take's key arrays are megabytes each.
    child->properties.clear();
    child->properties.push_back(std::move(value));
}

} // namespace

bool FbxAnimCurve::read(const FbxRecord &record, std::string &error)
{
    keys_.clear();
    const FbxProperty *times = firstValue(record, "KeyTime");
    const FbxProperty *values = firstValue(record, "KeyValueFloat");
    if (!times || !values)
        return true; // a curve without keys
    const auto *tickArray = std::get_if<std::vector<std::int64_t>>(&times->value());
    const std::vector<double> valueArray = values->toDoubleArray();
    if (!tickArray || tickArray->size() != valueArray.size()) {
        error = "curve key times and values disagree";
        return false;
    }
    std::vector<std::int32_t> flags;
    std::vector<std::int32_t> refCounts;
    if (const FbxProperty *p = firstValue(record, "KeyAttrFlags"))
        if (const auto *a = std::get_if<std::vector<std::int32_t>>(&p->value()))
            flags = *a;
    if (const FbxProperty *p = firstValue(record, "KeyAttrRefCount"))
        if (const auto *a = std::get_if<std::vector<std::int32_t>>(&p->value()))
            refCounts = *a;
    std::size_t group = 0;
    std::int64_t usedInGroup = 0;
    for (std::size_t i = 0; i < tickArray->size(); ++i) {
        while (group < refCounts.size() && usedInGroup >= refCounts[group]) {
            ++group;
            usedInGroup = 0;
        }
        Key key;
        key.time = FbxTime((*tickArray)[i]);
        key.value = static_cast<float>(valueArray[i]);
        if (group < flags.size())
            key.flags = flags[group];
        ++usedInGroup;
        keys_.push_back(key);
    }
    return true;
}

void FbxAnimCurve::writeTo(FbxRecord &record) const
{
    std::vector<std::int64_t> times;
    std::vector<float> values;
    std::vector<std::int32_t> flags;
    std::vector<float> data;
    std::vector<std::int32_t> refCounts;
    times.reserve(keys_.size());
    values.reserve(keys_.size());
    for (const Key &key : keys_) {
        times.push_back(key.time.ticks());
        values.push_back(key.value);
        // Runs of keys with equal attributes share one attribute entry.
        if (flags.empty() || flags.back() != key.flags) {
            flags.push_back(key.flags);
            data.insert(data.end(), {0.0f, 0.0f, packedWeights(), 0.0f});
            refCounts.push_back(0);
        }
        ++refCounts.back();
    }
    setChild(record, "Default", keys_.empty() ? 0.0 : double(keys_.front().value));
    setChild(record, "KeyVer", std::int32_t{4009});
    setChild(record, "KeyTime", std::move(times));
    setChild(record, "KeyValueFloat", std::move(values));
    setChild(record, "KeyAttrFlags", std::move(flags));
    setChild(record, "KeyAttrDataFloat", std::move(data));
    setChild(record, "KeyAttrRefCount", std::move(refCounts));
}

std::size_t FbxAnimCurve::addKey(FbxTime time, float value, Interpolation interpolation, TangentMode tangent)
{
    const Key key{time, value, std::int32_t(interpolation) | std::int32_t(tangent)};
    if (keys_.empty() || keys_.back().time < time) { // keys mostly come in time order
        keys_.push_back(key);
        return keys_.size() - 1;
    }
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), time,
                                     [](const Key &key, FbxTime t) { return key.time < t; });
    if (at != keys_.end() && at->time == time) {
        *at = key;
        return static_cast<std::size_t>(at - keys_.begin());
    }
    return static_cast<std::size_t>(keys_.insert(at, key) - keys_.begin());
}

float FbxAnimCurve::evaluate(FbxTime time) const
{
    if (keys_.empty())
        return 0.0f;
    if (!(keys_.front().time < time))
        return keys_.front().value;
    if (!(time < keys_.back().time))
        return keys_.back().value;
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](FbxTime t, const Key &key) { return t < key.time; });
    const Key &b = *next;
    const Key &a = *(next - 1);
    if ((a.flags & Constant) != 0)
        return a.value;
    const double t = double(time.ticks() - a.time.ticks()) / double(b.time.ticks() - a.time.ticks());
    return static_cast<float>(a.value + (b.value - a.value) * t);
}

} // namespace fbx
