/*
 * Turns curve records into keys and back, adds keys and evaluates between them. Times and values
 * are parallel arrays, while attributes are kept as runs whose lengths have to add up to the key
 * count. Reading, appending, inserting and replacing build the runs through appendRun, which joins
 * equal neighbours, and flagsAt walks them to find the attributes of one key.
 */
#include "fbx/FbxAnimCurve.h"

#include <algorithm>
#include <cstring>

namespace fbx {

namespace {

// Tangent weights of 1/3 for both sides, packed as two 16-bit ten-thousandths.
constexpr std::int32_t defaultWeights = 3333 | (3333 << 16);

// Copies the bits rather than converting the number, because the packed integer is stored in a
// float array.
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

// Creates the child when it is missing; otherwise its old values are dropped and this one takes
// their place.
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

// A record without times or values succeeds as an empty curve. Times have to be 64-bit integers,
// one for each value; a mismatch fails with the curve left empty, because it is reset first.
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
    m_times = *ticks;
    if (const auto *floats = std::get_if<FbxArray<float>>(&values->value())) {
        m_values = *floats;
    } else {
        const std::vector<double> converted = values->toDoubleArray();
        m_values = std::vector<float>(converted.begin(), converted.end());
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
    for (std::size_t i = 0; i < m_times.size(); ++i) {
        // A loop, because groups with a count of zero are stepped over. Flags A and B with the
        // single count 2 give four keys A, A, B, B: the group moves past the last count but still
        // has a flag.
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
    data.reserve(4 * m_runFlags.size());
    for (std::size_t run = 0; run < m_runFlags.size(); ++run)
        data.insert(data.end(), {0.0f, 0.0f, packedWeights(), 0.0f});
    setChild(record, "Default", m_times.empty() ? 0.0 : double(m_values[0]));
    setChild(record, "KeyVer", std::int32_t{4009});
    setChild(record, "KeyTime", m_times);
    setChild(record, "KeyValueFloat", m_values);
    setChild(record, "KeyAttrFlags", m_runFlags);
    setChild(record, "KeyAttrDataFloat", std::move(data));
    setChild(record, "KeyAttrRefCount", m_runLengths);
}

std::size_t FbxAnimCurve::addKey(FbxTime time, float value, Interpolation interpolation, TangentMode tangent)
{
    const std::int32_t flags = std::int32_t(interpolation) | std::int32_t(tangent);
    if (m_times.empty() || m_times.values().back() < time.ticks()) { // keys mostly come in time order
        m_times.edit().push_back(time.ticks());
        m_values.edit().push_back(value);
        appendRun(flags, 1);
        return m_times.size() - 1;
    }
    std::vector<std::int64_t> &ticks = m_times.edit();
    std::vector<float> &values = m_values.edit();
    // The last time is not before the new one, so the search finds a key and `at` lies within an
    // existing run.
    const std::size_t at = std::size_t(std::lower_bound(ticks.begin(), ticks.end(), time.ticks()) - ticks.begin());
    const bool replaces = at < ticks.size() && ticks[at] == time.ticks();
    if (replaces) {
        values[at] = value;
    } else {
        ticks.insert(ticks.begin() + std::ptrdiff_t(at), time.ticks());
        values.insert(values.begin() + std::ptrdiff_t(at), value);
    }
    // The runs, which cover every earlier key, again with key `at` in the run of its own flags.
    std::vector<std::int32_t> runFlags;
    std::vector<std::int32_t> runLengths;
    runFlags.swap(m_runFlags);
    runLengths.swap(m_runLengths);
    std::size_t first = 0; // the first key of the run
    for (std::size_t run = 0; run < runFlags.size(); ++run) {
        const std::size_t length = std::size_t(runLengths[run]);
        if (at >= first && at < first + length) {
            // With a run of five keys and different flags at index 2, inserting leaves runs of 2,
            // 1 and 3 keys, replacing 2, 1 and 2.
            appendRun(runFlags[run], std::int32_t(at - first));
            appendRun(flags, 1);
            appendRun(runFlags[run], std::int32_t(first + length - at - (replaces ? 1 : 0)));
        } else {
            appendRun(runFlags[run], std::int32_t(length));
        }
        first += length;
    }
    return at;
}

void FbxAnimCurve::setKeys(FbxArray<std::int64_t> ticks, FbxArray<float> values)
{
    m_times = std::move(ticks);
    m_values = std::move(values);
    m_runFlags.clear();
    m_runLengths.clear();
    appendRun(Key().flags, std::int32_t(m_times.size()));
}

// The index has to be below keyCount, as the arrays are read without a check.
FbxAnimCurve::Key FbxAnimCurve::key(std::size_t index) const
{
    return Key{FbxTime(m_times[index]), m_values[index], flagsAt(index)};
}

float FbxAnimCurve::evaluate(FbxTime time) const
{
    if (m_times.empty())
        return 0.0f;
    const std::vector<std::int64_t> &ticks = m_times.values();
    if (!(ticks.front() < time.ticks()))
        return m_values[0];
    if (!(time.ticks() < ticks.back()))
        return m_values[m_values.size() - 1];
    // The returns above leave a time strictly between the first and the last key, so both
    // neighbours exist. b is the first key later than the time and a is not later, which keeps the
    // divisor below positive.
    const std::size_t b = std::size_t(std::upper_bound(ticks.begin(), ticks.end(), time.ticks()) - ticks.begin());
    const std::size_t a = b - 1;
    if ((flagsAt(a) & Constant) != 0)
        return m_values[a];
    // Values 10 at tick 0 and 20 at tick 100 give 12.5 at tick 25. Cubic keys take this straight
    // line too.
    const double t = double(time.ticks() - ticks[a]) / double(ticks[b] - ticks[a]);
    return static_cast<float>(m_values[a] + (m_values[b] - m_values[a]) * t);
}

std::int32_t FbxAnimCurve::flagsAt(std::size_t index) const
{
    // With runs of 3 and 2 keys, index 4 becomes 1 after the first run and falls in the second.
    for (std::size_t run = 0; run < m_runLengths.size(); ++run) {
        if (index < std::size_t(m_runLengths[run]))
            return m_runFlags[run];
        index -= std::size_t(m_runLengths[run]);
    }
    return Key().flags;
}

void FbxAnimCurve::appendRun(std::int32_t flags, std::int32_t count)
{
    // Lets addKey pass the empty pieces of a split run, which would otherwise stay as runs without
    // keys.
    if (count == 0)
        return;
    if (!m_runFlags.empty() && m_runFlags.back() == flags) {
        m_runLengths.back() += count;
    } else {
        m_runFlags.push_back(flags);
        m_runLengths.push_back(count);
    }
}

} // namespace fbx
