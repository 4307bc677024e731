#pragma once

#include <charconv>

namespace perch {

// Reads a decimal floating-point number exactly as std::from_chars does with the general format,
// so every platform gets the same values: the standard library of some targets lacks the
// floating-point overloads, and strtod depends on the locale. Accepts an optional '-', digits
// with an optional '.', an optional exponent, or "inf", "infinity", "nan" and "nan(...)" in any
// case; no leading blanks or '+'. The result is correctly rounded (ties to even). It stops at the
// first character that does not belong to the number and returns where; on failure the value is
// left untouched: invalid_argument when no number starts at `first`, result_out_of_range when
// the number is too large for the type or so small that it rounds to zero.
std::from_chars_result parseNumber(const char* first, const char* last, double& value);
std::from_chars_result parseNumber(const char* first, const char* last, float& value);

}  // namespace perch
