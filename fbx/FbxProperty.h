#pragma once

#include "fbx/FbxArray.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace fbx {

// Raw bytes ('R'); a struct of its own so it never mixes with the boolean array.
struct FbxBytes
{
    std::vector<std::uint8_t> bytes;
    bool operator==(const FbxBytes &other) const { return bytes == other.bytes; }
};

// Boolean array ('b'), one byte per element as stored in the file.
struct FbxBoolArray
{
    std::vector<std::uint8_t> values;
    bool operator==(const FbxBoolArray &other) const { return values == other.values; }
};

// One value of a record, typed exactly as the file stores it so that a binary file is
// written back byte for byte.
class FbxProperty
{
public:
    using Value =
        std::variant<bool, std::int16_t, std::int32_t, std::int64_t, float, double, std::string, FbxBytes, FbxBoolArray,
                     FbxArray<std::int32_t>, FbxArray<std::int64_t>, FbxArray<float>, FbxArray<double>>;

    // How an array is stored in a binary file.
    enum class ArrayEncoding { Automatic, Plain, Deflated };

    FbxProperty() : m_value(std::int32_t{0}) {}
    template <typename T>
    FbxProperty(T value) : m_value(std::move(value))
    {
    } // NOLINT: values convert implicitly
    FbxProperty(const char *text) : m_value(std::string(text)) {}

    const Value &value() const { return m_value; }
    // The type code of the binary format ('C', 'Y', 'I', 'L', 'F', 'D', 'S', 'R', 'b', 'i', 'l', 'f', 'd').
    char typeCode() const;
    bool isArray() const;
    bool isNumber() const;

    // Numeric scalars convert between their types; anything else gives the fallback.
    double toDouble(double fallback = 0.0) const;
    std::int64_t toInt64(std::int64_t fallback = 0) const;
    const std::string &toString() const; // empty for non-strings
    // Element count of an array, 0 for scalars.
    std::size_t arraySize() const;
    // Any numeric array as doubles (64-bit integers may lose precision above 2^53).
    std::vector<double> toDoubleArray() const;

    ArrayEncoding encoding() const { return m_encoding; }
    void setEncoding(ArrayEncoding encoding) { m_encoding = encoding; }

    // Equal type and value, NaN equal to NaN; the array encoding is a storage detail and is
    // ignored.
    bool operator==(const FbxProperty &other) const;
    bool operator!=(const FbxProperty &other) const { return !(*this == other); }

private:
    Value m_value;
    ArrayEncoding m_encoding = ArrayEncoding::Automatic;
};

} // namespace fbx
