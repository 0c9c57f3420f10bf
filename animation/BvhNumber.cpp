#include "animation/BvhNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

constexpr std::uint32_t millionths = 1000000;

// A float is m × 2^-shift with m below 2^24, so m × 10^6 fits 64 bits and the six-decimal value
// rounds exactly in integers; the writer's numbers are all floats, and this is several times
// faster than the general conversion. Returns null for values it does not cover.
char *writeFloat(char *out, double value)
{
    const float single = float(value);
    if (!(double(single) == value) || !(std::fabs(single) < 4294967296.0f))
        return nullptr;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    const int exponent = int((bits >> 23) & 0xff);
    std::uint64_t mantissa = bits & 0x7fffff;
    int shift = 149; // subnormal
    if (exponent != 0) {
        mantissa |= 0x800000;
        shift = 150 - exponent;
    }
    const std::uint64_t scaled = mantissa * millionths;
    std::uint64_t units = 0;
    if (shift <= 0) {
        units = scaled << -shift;
    } else if (shift < 64) {
        units = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0))
            ++units;
    } // else far below a millionth: 0

    char text[24];
    char *const end = text + sizeof text;
    char *p = end;
    std::uint64_t whole = units / millionths;
    std::uint32_t fraction = std::uint32_t(units - whole * millionths);
    for (int pair = 0; pair < 3; ++pair) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * (fraction % 100), 2);
        fraction /= 100;
    }
    *--p = '.';
    while (whole >= 100) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * (whole % 100), 2);
        whole /= 100;
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * whole, 2);
    } else {
        *--p = char('0' + whole);
    }
    if ((bits >> 31) != 0)
        *--p = '-';
    const std::size_t length = std::size_t(end - p);
    std::memcpy(out, p, length);
    return out + length;
}

} // namespace

char *writeBvhNumber(char *out, double value)
{
    if (char *end = writeFloat(out, value))
        return end;
    return std::to_chars(out, out + maxBvhNumberChars, value, std::chars_format::fixed, 6).ptr;
}
