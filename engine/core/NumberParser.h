#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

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

// The whole of `s` as one integer of type T: an optional '-' and decimal digits, nothing before
// or after (no blanks, no '+'). False, with `value` untouched, for anything else or a number T
// cannot hold.
template <typename T>
bool parseWholeNumber(std::string_view s, T& value) {
    T v{};
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || ptr != end) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace perch
