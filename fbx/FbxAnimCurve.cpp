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
    *this = FbxAnimCurve();
    const FbxProperty *times = firstValue(record, "KeyTime");
    const FbxProperty *values = firstValue(record, "KeyValueFloat");
    if (!times || !values)
        return true; // a curve without keys
    const auto *ticks = std::get_if<FbxArray<std::int64_t>>(&times->value());
    if (!ticks || ticks->size() != values->arraySize()) {
        error = "curve key times and values disagree";
        return false;
    }
    times_ = *ticks;
    if (const auto *floats = std::get_if<FbxArray<float>>(&values->value())) {
        values_ = *floats;
    } else {
        const std::vector<double> converted = values->toDoubleArray();
        values_ = std::vector<float>(converted.begin(), converted.end());
    }
    FbxArray<std::int32_t> flags;
    FbxArray<std::int32_t> refCounts;
    if (const FbxProperty *p = firstValue(record, "KeyAttrFlags"))
        if (const auto *a = std::get_if<FbxArray<std::int32_t>>(&p->value()))
            flags = *a;
    if (const FbxProperty *p = firstValue(record, "KeyAttrRefCount"))
        if (const auto *a = std::get_if<FbxArray<std::int32_t>>(&p->value()))
            refCounts = *a;
    // Keys past the counted ones take the attributes after the last count, or the default.
    std::size_t group = 0;
    std::int64_t usedInGroup = 0;
    for (std::size_t i = 0; i < times_.size(); ++i) {
        while (group < refCounts.size() && usedInGroup >= refCounts[group]) {
            ++group;
            usedInGroup = 0;
        }
        appendRun(group < flags.size() ? flags[group] : Key().flags, 1);
        ++usedInGroup;
    }
    return true;
}

void FbxAnimCurve::writeTo(FbxRecord &record) const
{
    std::vector<float> data;
    data.reserve(4 * runFlags_.size());
    for (std::size_t run = 0; run < runFlags_.size(); ++run)
        data.insert(data.end(), {0.0f, 0.0f, packedWeights(), 0.0f});
    setChild(record, "Default", times_.empty() ? 0.0 : double(values_[0]));
    setChild(record, "KeyVer", std::int32_t{4009});
    setChild(record, "KeyTime", times_);
    setChild(record, "KeyValueFloat", values_);
    setChild(record, "KeyAttrFlags", runFlags_);
    setChild(record, "KeyAttrDataFloat", std::move(data));
    setChild(record, "KeyAttrRefCount", runLengths_);
}

std::size_t FbxAnimCurve::addKey(FbxTime time, float value, Interpolation interpolation, TangentMode tangent)
{
    const std::int32_t flags = std::int32_t(interpolation) | std::int32_t(tangent);
    if (times_.empty() || times_.values().back() < time.ticks()) { // keys mostly come in time order
        times_.edit().push_back(time.ticks());
        values_.edit().push_back(value);
        appendRun(flags, 1);
        return times_.size() - 1;
    }
    std::vector<std::int32_t> perKey(times_.size());
    for (std::size_t i = 0; i < perKey.size(); ++i)
        perKey[i] = flagsAt(i);
    std::vector<std::int64_t> &ticks = times_.edit();
    std::vector<float> &values = values_.edit();
    const std::size_t at = std::size_t(std::lower_bound(ticks.begin(), ticks.end(), time.ticks()) - ticks.begin());
    if (at < ticks.size() && ticks[at] == time.ticks()) {
        values[at] = value;
        perKey[at] = flags;
    } else {
        ticks.insert(ticks.begin() + std::ptrdiff_t(at), time.ticks());
        values.insert(values.begin() + std::ptrdiff_t(at), value);
        perKey.insert(perKey.begin() + std::ptrdiff_t(at), flags);
    }
    runFlags_.clear();
    runLengths_.clear();
    for (std::int32_t f : perKey)
        appendRun(f, 1);
    return at;
}

void FbxAnimCurve::setKeys(FbxArray<std::int64_t> ticks, FbxArray<float> values)
{
    times_ = std::move(ticks);
    values_ = std::move(values);
    runFlags_.clear();
    runLengths_.clear();
    appendRun(Key().flags, std::int32_t(times_.size()));
}

FbxAnimCurve::Key FbxAnimCurve::key(std::size_t index) const
{
    return Key{FbxTime(times_[index]), values_[index], flagsAt(index)};
}

float FbxAnimCurve::evaluate(FbxTime time) const
{
    if (times_.empty())
        return 0.0f;
    const std::vector<std::int64_t> &ticks = times_.values();
    if (!(ticks.front() < time.ticks()))
        return values_[0];
    if (!(time.ticks() < ticks.back()))
        return values_[values_.size() - 1];
    const std::size_t b = std::size_t(std::upper_bound(ticks.begin(), ticks.end(), time.ticks()) - ticks.begin());
    const std::size_t a = b - 1;
    if ((flagsAt(a) & Constant) != 0)
        return values_[a];
    const double t = double(time.ticks() - ticks[a]) / double(ticks[b] - ticks[a]);
    return static_cast<float>(values_[a] + (values_[b] - values_[a]) * t);
}

std::int32_t FbxAnimCurve::flagsAt(std::size_t index) const
{
    for (std::size_t run = 0; run < runLengths_.size(); ++run) {
        if (index < std::size_t(runLengths_[run]))
            return runFlags_[run];
        index -= std::size_t(runLengths_[run]);
    }
    return Key().flags;
}

void FbxAnimCurve::appendRun(std::int32_t flags, std::int32_t count)
{
    if (count == 0)
        return;
    if (!runFlags_.empty() && runFlags_.back() == flags) {
        runLengths_.back() += count;
    } else {
        runFlags_.push_back(flags);
        runLengths_.push_back(count);
    }
}

} // namespace fbx
