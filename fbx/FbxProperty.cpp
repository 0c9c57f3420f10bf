/*
 * Implements a typed value on top of a variant whose alternative index decides everything: the
 * type code, whether it is an array or a number, and which conversion applies. The conversions
 * visit the stored alternative and give a fallback or an empty result, never an exception, for a
 * type that does not fit.
 */
#include "fbx/FbxProperty.h"

#include <algorithm>
#include <cmath>

namespace fbx {

namespace {
// toString returns a reference, so its empty result needs an object that outlives the call.
const std::string emptyString;

// NaN counts as equal to NaN, so that a document read back equals the one written.
template <typename T>
bool sameValue(const T &a, const T &b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

// More specialised than the template above, so arrays come here and their elements go through the
// NaN rule one by one. Arrays of different length are unequal.
template <typename T>
bool sameValue(const FbxArray<T> &a, const FbxArray<T> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T &x, const T &y) { return sameValue(x, y); });
}

} // namespace

bool FbxProperty::operator==(const FbxProperty &other) const
{
    // Must come before the visit: std::get throws when the other value holds another alternative.
    // An int32 1 and an int64 1 are therefore unequal.
    if (m_value.index() != other.m_value.index())
        return false;
    return std::visit(
        [&other](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            return sameValue(v, std::get<T>(other.m_value));
        },
        m_value);
}

char FbxProperty::typeCode() const
{
    // In the order of the alternatives in Value: index 4 is float, 'F', and index 9 is the int32
    // array, 'i'. The assertion checks only the count, so reordering Value means reordering this
    // table, and the index limits in isArray and isNumber.
    static constexpr char codes[] = {'C', 'Y', 'I', 'L', 'F', 'D', 'S', 'R', 'b', 'i', 'l', 'f', 'd'};
    static_assert(sizeof(codes) == std::variant_size_v<Value>);
    return codes[m_value.index()];
}

bool FbxProperty::isArray() const
{
    // The boolean array at index 8 is the first array; raw bytes at 7 are not counted as one.
    return m_value.index() >= 8;
}

bool FbxProperty::isNumber() const
{
    // Indexes 0 to 5 run from bool to double, so a bool is a number too.
    return m_value.index() <= 5;
}

double FbxProperty::toDouble(double fallback) const
{
    return std::visit(
        [fallback](const auto &v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(v);
            else
                return fallback;
        },
        m_value);
}

std::int64_t FbxProperty::toInt64(std::int64_t fallback) const
{
    return std::visit(
        [fallback](const auto &v) -> std::int64_t {
            using T = std::decay_t<decltype(v)>;
            // Covers bool as well, giving 0 or 1. Floating-point values below lose their fraction:
            // 2.9 becomes 2 and -2.9 becomes -2.
            if constexpr (std::is_integral_v<T>)
                return static_cast<std::int64_t>(v);
            else if constexpr (std::is_floating_point_v<T>)
                // Only values inside the 64-bit range convert; NaN and the rest fall back.
                return v >= -0x1p63 && v < 0x1p63 ? static_cast<std::int64_t>(v) : fallback;
            else
                return fallback;
        },
        m_value);
}

const std::string &FbxProperty::toString() const
{
    if (const auto *text = std::get_if<std::string>(&m_value))
        return *text;
    return emptyString;
}

std::size_t FbxProperty::arraySize() const
{
    return std::visit(
        [](const auto &v) -> std::size_t {
            using T = std::decay_t<decltype(v)>;
            // This array wraps its vector in a struct, so it needs a branch of its own.
            if constexpr (std::is_same_v<T, FbxBoolArray>)
                return v.values.size();
            else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, FbxBytes>)
                return 0;
            else
                return v.size();
        },
        m_value);
}

std::vector<double> FbxProperty::toDoubleArray() const
{
    return std::visit(
        [](const auto &v) -> std::vector<double> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, FbxBoolArray>)
                return std::vector<double>(v.values.begin(), v.values.end());
            else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, FbxBytes>)
                return {};
            else
                return std::vector<double>(v.begin(), v.end());
        },
        m_value);
}

} // namespace fbx
