/*
 * Checks parseNumber and parseWholeNumber against fixed tables, round trips through std::to_chars
 * and, with libstdc++, std::from_chars itself. The parse helper turns each call into a value, a
 * count of characters used and an error code, and values are mostly compared by their bits, so an
 * error in the last bit or a lost sign of zero shows up. The halfway tests write the exact decimal
 * of a midpoint with exactDigits and push it just off the midpoint with nudge. Random input comes
 * from generators with fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/core/NumberParser.h"

using perch::parseNumber;

namespace {

template <typename T>
struct Parsed {
    T value;
    size_t used;
    std::errc ec;
};

// The start value of -7 reveals whether the parser wrote to its output: the tables expect -7 back
// wherever an error is reported.
template <typename T>
Parsed<T> parse(const std::string& text, T initial = T(-7)) {
    T v = initial;
    const auto [ptr, ec] = parseNumber(text.data(), text.data() + text.size(), v);
    return {v, static_cast<size_t>(ptr - text.data()), ec};
}

// Stricter than ==, since 0.0 and -0.0 have different bits. A type of neither 8 nor 4 bytes does
// not compile here, because bit_cast needs equal sizes.
template <typename T>
auto bits(T v) {
    if constexpr (sizeof(T) == 8) {
        return std::bit_cast<uint64_t>(v);
    } else {
        return std::bit_cast<uint32_t>(v);
    }
}

// Exact decimal digits of a value, enough for any double or long double.
template <typename T>
std::string exactDigits(T v) {
    // One digit, the point, 1200 decimals and the exponent come to about 1210 characters, so 1300
    // leaves room.
    std::string buf(1300, '\0');
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 1200);
    EXPECT_EQ(r.ec, std::errc());
    buf.resize(static_cast<size_t>(r.ptr - buf.data()));
    // Drop the padding zeros, so the text ends in its last significant digit.
    const size_t e = buf.find('e');
    std::string mantissa = buf.substr(0, e);
    // Stops at a non-zero digit or at the point: 1.5000 becomes 1.5 and 2.000 becomes "2.". The
    // point has to stay, or the digits nudge appends would make the number larger instead of
    // adding decimals.
    while (mantissa.back() == '0') {
        mantissa.pop_back();
    }
    return mantissa + buf.substr(e);
}

// Moves an exact decimal up or down by a tiny fraction of its last digit, far less than any
// half unit in the last place of a float or double.
std::string nudge(std::string s, bool up) {
    const size_t e = s.find('e');
    const std::string tail = s.substr(e);
    s.resize(e);
    // Going up, 1.5e3 becomes 1.5, then 24 zeros and a 1, then e3.
    const std::string pad(24, '0');
    if (up) {
        return s + pad + "1" + tail;
    }
    // Going down borrows as in subtraction by hand: 1.5e3 becomes 1.4, then 25 nines, then e3, and
    // "2." steps over its point to become "1." and the nines. The mantissa needs a non-zero digit
    // to stop the loop, which a midpoint of positive numbers has.
    size_t i = s.size() - 1;
    while (s[i] == '0' || s[i] == '.') {
        s[i] = s[i] == '.' ? '.' : '9';
        --i;
    }
    --s[i];
    return s + std::string(25, '9') + tail;
}

}  // namespace

TEST(NumberParserTest, ReadsWhatFromCharsReads) {
    struct Case {
        const char* text;
        double value;
        size_t used;
        std::errc ec;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::errc ok{};
    const std::errc bad = std::errc::invalid_argument;
    const std::errc range = std::errc::result_out_of_range;
    // An out-of-range number is still consumed in full, so 1e400 uses 5 characters and leaves -7,
    // while a dangling exponent as in "1e+" is left unread. Half the smallest double is about
    // 2.47032822920623272e-324: the text ending in 2328 lies just above it and rounds up to
    // 4.9e-324, but 2e-324 would round to zero and counts as out of range. A zero with a huge
    // exponent is simply zero.
    const Case cases[] = {
        {"0", 0.0, 1, ok},
        {"12.5", 12.5, 4, ok},
        {"-0.25", -0.25, 5, ok},
        {".5", 0.5, 2, ok},
        {"5.", 5.0, 2, ok},
        {"00012", 12.0, 5, ok},
        {"1e3", 1000.0, 3, ok},
        {"1E-2", 0.01, 4, ok},
        {"2.5e+2", 250.0, 6, ok},
        {"1.5e3x", 1500.0, 5, ok},
        {"1e", 1.0, 1, ok},
        {"1e+", 1.0, 1, ok},
        {"7,5", 7.0, 1, ok},
        {"0x10", 0.0, 1, ok},
        {"0.1", 0.1, 3, ok},
        {"123456789012345678901234567890", 1.2345678901234568e29, 30, ok},
        {"0.000000000000000000000000000001", 1e-30, 32, ok},
        {"1.7976931348623157e308", 1.7976931348623157e308, 22, ok},
        {"4.9e-324", 4.9e-324, 8, ok},
        {"2.4703282292062328e-324", 4.9e-324, 23, ok},
        {"-inf", -inf, 4, ok},
        {"Infinity", inf, 8, ok},
        {"infin", inf, 3, ok},
        {"1e400", -7.0, 5, range},
        {"1.8e308", -7.0, 7, range},
        {"1e-400", -7.0, 6, range},
        {"2e-324", -7.0, 6, range},
        {"-1e99999999999999999999", -7.0, 23, range},
        {"0e99999999999999999999", 0.0, 22, ok},
        {"", -7.0, 0, bad},
        {".", -7.0, 0, bad},
        {"-", -7.0, 0, bad},
        {"+1", -7.0, 0, bad},
        {" 1", -7.0, 0, bad},
        {"e5", -7.0, 0, bad},
        {"--1", -7.0, 0, bad},
        {"in", -7.0, 0, bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed<double> p = parse<double>(c.text);
        EXPECT_EQ(p.ec, c.ec);
        EXPECT_EQ(p.used, c.used);
        EXPECT_EQ(bits(p.value), bits(c.value));
    }
}

TEST(NumberParserTest, NegativeZeroAndNotANumber) {
    // 0.0 == -0.0 holds, so only signbit can tell that the minus survived.
    EXPECT_TRUE(std::signbit(parse<double>("-0").value));
    EXPECT_TRUE(std::signbit(parse<float>("-0.0e5").value));
    for (const char* text : {"nan", "NaN", "-nan", "nan(abc_1)"}) {
        SCOPED_TRACE(text);
        const Parsed<double> p = parse<double>(text);
        EXPECT_TRUE(std::isnan(p.value));
        EXPECT_EQ(p.used, std::strlen(text));
        EXPECT_EQ(std::signbit(p.value), text[0] == '-');
    }
    // An unclosed or odd payload is not part of the number.
    EXPECT_EQ(parse<double>("nan(").used, 3u);
    EXPECT_EQ(parse<double>("nan(a-b)").used, 3u);
}

TEST(NumberParserTest, FloatsRoundOnceAndKnowTheirRange) {
    struct Case {
        const char* text;
        float value;
        std::errc ec;
    };
    // 3.4028236e38 lies past the midpoint between the largest float and 2^128, so it is out of
    // range. 16777217 is halfway between 16777216 and 16777218 and goes to the even 16777216;
    // 16777219 goes up to 16777220 for the same reason. The 1.0000000596 text is slightly above 1
    // + 2^-24: a double would drop that excess, and the tie would then fall to 1.0.
    const Case cases[] = {
        {"0.1", 0.1f, std::errc()},
        {"3.4028235e38", 3.4028235e38f, std::errc()},
        {"3.4028236e38", -7.0f, std::errc::result_out_of_range},
        {"1.4e-45", 1.4e-45f, std::errc()},
        {"1e-46", -7.0f, std::errc::result_out_of_range},
        {"1e-30", 1e-30f, std::errc()},
        // Rounded to double first, this would land on a float halfway point and round wrongly.
        {"1.00000005960464477550", 1.0000001f, std::errc()},
        {"16777217", 16777216.0f, std::errc()},
        {"16777219", 16777220.0f, std::errc()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed<float> p = parse<float>(c.text);
        EXPECT_EQ(p.ec, c.ec);
        EXPECT_EQ(bits(p.value), bits(c.value));
    }
}

TEST(NumberParserTest, ShortestAndLongFormsReadBackTheSameBits) {
    std::mt19937_64 rng(20);
    char buf[64];
    for (int i = 0; i < 6000; ++i) {
        // Random bit patterns spread over all exponents and both signs, whereas evenly spread
        // values would hardly ever be tiny.
        double d = std::bit_cast<double>(rng());
        float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (!std::isfinite(d) || !std::isfinite(f)) {
            continue;
        }
        for (auto format : {std::chars_format::general, std::chars_format::scientific}) {
            // Without a precision, to_chars writes the shortest text that still identifies the
            // value, so there are no spare digits to hide a rounding error.
            auto r = std::to_chars(buf, buf + sizeof buf, d, format);
            const Parsed<double> pd = parse<double>(std::string(buf, r.ptr));
            ASSERT_EQ(bits(pd.value), bits(d)) << std::string(buf, r.ptr);
            r = std::to_chars(buf, buf + sizeof buf, f, format);
            const Parsed<float> pf = parse<float>(std::string(buf, r.ptr));
            ASSERT_EQ(bits(pf.value), bits(f)) << std::string(buf, r.ptr);
        }
    }
}

// The midpoint of two neighbouring floats is a double: its exact digits round to the even
// neighbour, and one more or one less in the last place decides for the upper or lower one.
TEST(NumberParserTest, FloatHalfwayPointsTieToEven) {
    std::mt19937 rng(21);
    for (int i = 0; i < 3000; ++i) {
        // The mask clears the sign and the lowest exponent bit. The exponent can then never be all
        // ones, so lo is finite and not negative.
        const float lo = std::bit_cast<float>(static_cast<uint32_t>(rng() & 0x7f7fffffu));
        const float hi = std::nextafter(lo, std::numeric_limits<float>::infinity());
        if (!std::isfinite(hi) || lo == 0) {
            continue;
        }
        // The sum of two neighbouring floats fits in the 53 bits of a double, so neither the
        // addition nor the halving rounds.
        const std::string mid = exactDigits((static_cast<double>(lo) + hi) / 2);
        SCOPED_TRACE(mid);
        // Neighbouring floats have consecutive bit patterns, so exactly one of the two is even.
        const float even = (bits(lo) & 1) == 0 ? lo : hi;
        EXPECT_EQ(bits(parse<float>(mid).value), bits(even));
        EXPECT_EQ(bits(parse<float>(nudge(mid, true)).value), bits(hi));
        EXPECT_EQ(bits(parse<float>(nudge(mid, false)).value), bits(lo));
    }
}

#if defined(__GLIBCXX__)
// Where the standard library has the floating-point from_chars, both agree on all kinds of text.
TEST(NumberParserTest, AgreesWithTheStandardLibrary) {
    std::mt19937 rng(22);
    // Digits fill 40 of the 49 places, so most texts start as numbers. With no f or a in the list,
    // inf and nan cannot form, and x, i and n only test where reading stops.
    const char alphabet[] = "0123456789012345678901234567890123456789..eE+-xin";
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int len = 1 + static_cast<int>(rng() % 30);
        for (int j = 0; j < len; ++j) {
            s += alphabet[rng() % (sizeof alphabet - 1)];
        }
        // A quarter of the texts get an exponent from -350 to 349, which reaches past both ends of
        // the double range.
        if (rng() % 4 == 0) {
            s += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
        }
        double mine = -7;
        double theirs = -7;
        const auto a = parseNumber(s.data(), s.data() + s.size(), mine);
        const auto b = std::from_chars(s.data(), s.data() + s.size(), theirs);
        ASSERT_EQ(a.ptr, b.ptr) << s;
        ASSERT_EQ(a.ec, b.ec) << s;
        ASSERT_EQ(bits(mine), bits(theirs)) << s;
        float mineF = -7;
        float theirsF = -7;
        const auto c = parseNumber(s.data(), s.data() + s.size(), mineF);
        const auto d = std::from_chars(s.data(), s.data() + s.size(), theirsF);
        ASSERT_EQ(c.ptr, d.ptr) << s;
        ASSERT_EQ(c.ec, d.ec) << s;
        ASSERT_EQ(bits(mineF), bits(theirsF)) << s;
    }
}

// Double midpoints need more digits than a double holds; a long double holds them exactly here.
TEST(NumberParserTest, DoubleHalfwayPointsTieToEven) {
    // A midpoint of two doubles needs one bit more than the 53 of a double, so a 64-bit mantissa
    // holds it.
    static_assert(std::numeric_limits<long double>::digits >= 64);
    std::mt19937_64 rng(23);
    for (int i = 0; i < 3000; ++i) {
        // As in the float test, the mask clears the sign and the lowest exponent bit, which rules
        // out infinity and NaN.
        const double lo = std::bit_cast<double>(rng() & 0x7fefffffffffffffull);
        const double hi = std::nextafter(lo, std::numeric_limits<double>::infinity());
        if (lo == 0) {
            continue;
        }
        const std::string mid =
            exactDigits((static_cast<long double>(lo) + static_cast<long double>(hi)) / 2);
        SCOPED_TRACE(mid);
        const double even = (bits(lo) & 1) == 0 ? lo : hi;
        EXPECT_EQ(bits(parse<double>(mid).value), bits(even));
        EXPECT_EQ(bits(parse<double>(nudge(mid, true)).value), bits(hi));
        EXPECT_EQ(bits(parse<double>(nudge(mid, false)).value), bits(lo));
    }
}
#endif

TEST(NumberParserTest, WholeNumbersAreTheWholeTextOrNothing) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"12", true, 12},         {"-3", true, -3},
                 {"0", true, 0},           {"2147483647", true, INT32_MAX},
                 {"2147483648", false, 0}, {"", false, 0},
                 {"+3", false, 0},         {" 3", false, 0},
                 {"3 ", false, 0},         {"3x", false, 0},
                 {"1.5", false, 0},        {"-", false, 0}};
    for (const auto& c : cases) {
        // 77 is not among the expected values, so finding it afterwards proves that nothing was
        // written.
        int v = 77;
        EXPECT_EQ(perch::parseWholeNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 77) << c.text << ": untouched on failure";
    }
    // A minus sign is refused for an unsigned target instead of wrapping round to a large number.
    unsigned u = 5;
    EXPECT_FALSE(perch::parseWholeNumber("-1", u));
    EXPECT_EQ(u, 5u);
}
