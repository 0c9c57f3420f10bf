#pragma once

#include <cstddef>

// The longest number writeBvhNumber writes: a double's 309 integer digits, sign, point and six
// decimals.
inline constexpr std::size_t maxBvhNumberChars = 320;

// Writes `value` as "%f" writes it in the C locale (six decimals, rounded to nearest with ties to
// even, "-" on every negative value, "-0.000000" included) at `out`, which has room for
// maxBvhNumberChars; returns the end of the number. Whatever the user's locale.
char *writeBvhNumber(char *out, double value);
