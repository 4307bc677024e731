/*
 * Turns decimal text into the nearest double or float. Both parseNumber overloads enter parse(),
 * which handles inf and nan itself, gathers other input into a Decimal and hands that to
 * convert(). There a value plainly out of range is rejected, short numbers take a single
 * floating-point operation, and the rest go to convertExact(), which divides two BigInts and
 * rounds the quotient once. The Format passed down must describe the same type as T. The caller's
 * value is written only on success.
 */
#include "engine/core/NumberParser.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace perch {
namespace {

// Binary formats by their significand width (hidden bit included) and normal exponent range.
struct Format {
    int precision;
    int minExponent;
    int maxExponent;
    // Decimal exponents of the leading digit beyond which the value surely overflows or rounds
    // to zero; between them the exact computation decides.
    int overflowDecimal;
    int underflowDecimal;
};

// The largest double is about 1.8e308, so 1e309 overflows. A leading exponent of -325 means a
// value below 1e-324, less than half the smallest subnormal (about 4.9e-324).
constexpr Format kDouble{53, -1022, 1023, 309, -325};
constexpr Format kFloat{24, -126, 127, 39, -47};

// More digits than any halfway point between two doubles needs; the rest only tells whether
// the number lies above what the kept digits say.
constexpr size_t kMaxDigits = 800;
// Exponent digits stop accumulating once this is reached, so the exponent stays below 10^9 and
// cannot overflow however many digits follow.
constexpr int64_t kExponentLimit = 100000000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether [p, last) starts with `word`, ignoring case.
bool startsWith(const char* p, const char* last, const char* word) {
    for (; *word != '\0'; ++word, ++p) {
        if (p == last || lower(*p) != *word) {
            return false;
        }
    }
    return true;
}

// Unsigned integer of any size, little-endian 32-bit words.
class BigInt {
public:
    explicit BigInt(uint32_t v) {
        // Zero is the empty vector, and a nonzero number keeps no zero word on top; bitLength()
        // and operator>= count on both.
        if (v != 0) {
            words_.push_back(v);
        }
    }

    void mulAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t& w : words_) {
            // The largest case, (2^32 - 1)^2 + 2^32 - 1, still fits in 64 bits.
            const uint64_t t = static_cast<uint64_t>(w) * factor + carry;
            w = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) {
            words_.push_back(static_cast<uint32_t>(carry));
        }
    }

    void mulPow10(int64_t n) {
        for (; n >= 9; n -= 9) {
            mulAdd(1000000000u, 0);
        }
        static constexpr uint32_t kPow10[] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};
        mulAdd(kPow10[n], 0);
    }

    void shiftLeft(int64_t bits) {
        if (words_.empty() || bits == 0) {
            return;
        }
        const size_t wordShift = static_cast<size_t>(bits / 32);
        const unsigned bitShift = static_cast<unsigned>(bits % 32);
        words_.insert(words_.begin(), wordShift, 0);
        // With bitShift 0 the `w >> 32` below would be undefined, and the inserted words have
        // already done the whole shift.
        if (bitShift != 0) {
            uint32_t carry = 0;
            for (size_t i = wordShift; i < words_.size(); ++i) {
                const uint32_t w = words_[i];
                words_[i] = (w << bitShift) | carry;
                carry = w >> (32 - bitShift);
            }
            if (carry != 0) {
                words_.push_back(carry);
            }
        }
    }

    void shiftRightOne() {
        for (size_t i = 0; i < words_.size(); ++i) {
            const uint32_t next = i + 1 < words_.size() ? words_[i + 1] : 0;
            words_[i] = (words_[i] >> 1) | (next << 31);
        }
        trim();
    }

    int64_t bitLength() const {
        if (words_.empty()) {
            return 0;
        }
        int64_t bits = static_cast<int64_t>(words_.size() - 1) * 32;
        for (uint32_t top = words_.back(); top != 0; top >>= 1) {
            ++bits;
        }
        return bits;
    }

    bool isZero() const { return words_.empty(); }

    bool operator>=(const BigInt& o) const {
        if (words_.size() != o.words_.size()) {
            return words_.size() > o.words_.size();
        }
        for (size_t i = words_.size(); i-- > 0;) {
            if (words_[i] != o.words_[i]) {
                return words_[i] > o.words_[i];
            }
        }
        return true;
    }

    // Only called with o <= *this.
    void subtract(const BigInt& o) {
        int64_t borrow = 0;
        for (size_t i = 0; i < words_.size(); ++i) {
            // A negative t borrows 2^32 from the next word; since o is not larger, no borrow is
            // left at the end.
            int64_t t = static_cast<int64_t>(words_[i]) - borrow -
                        (i < o.words_.size() ? static_cast<int64_t>(o.words_[i]) : 0);
            borrow = t < 0 ? 1 : 0;
            words_[i] = static_cast<uint32_t>(t + (borrow << 32));
        }
        trim();
    }

private:
    void trim() {
        while (!words_.empty() && words_.back() == 0) {
            words_.pop_back();
        }
    }

    std::vector<uint32_t> words_;
};

// The number's significant digits (no leading or trailing zeros) and the power of ten of the
// last one; `inexact` when nonzero digits beyond kMaxDigits were dropped.
struct Decimal {
    std::string digits;
    int64_t exponent = 0;
    bool inexact = false;
};

// Correctly rounded digits × 10^exponent, or false when it overflows or rounds to zero.
template <typename T>
bool convertExact(const Decimal& d, const Format& f, T& out) {
    BigInt num(0);
    for (size_t i = 0; i < d.digits.size(); i += 9) {
        // Nine digits at a time, because both 999999999 and the scale 10^9 stay below 2^32. The
        // last chunk may be shorter, so scale follows its length.
        uint32_t chunk = 0;
        uint32_t scale = 1;
        for (size_t j = i; j < d.digits.size() && j < i + 9; ++j) {
            chunk = chunk * 10 + static_cast<uint32_t>(d.digits[j] - '0');
            scale *= 10;
        }
        num.mulAdd(scale, chunk);
    }
    BigInt den(1);
    if (d.exponent >= 0) {
        num.mulPow10(d.exponent);
    } else {
        den.mulPow10(-d.exponent);
    }

    // Scale by 2^shift so that the quotient has precision + 2 or + 3 bits: enough for the
    // rounding bit, with the remainder as the sticky part.
    const int64_t shift = f.precision + 2 - num.bitLength() + den.bitLength();
    if (shift >= 0) {
        num.shiftLeft(shift);
    } else {
        den.shiftLeft(-shift);
    }
    const int topBit = f.precision + 2;
    // Binary long division: den starts aligned with the quotient's highest possible bit and moves
    // down one place per step. What is left in num is the remainder.
    den.shiftLeft(topBit);
    uint64_t q = 0;
    for (int i = topBit; i >= 0; --i) {
        if (num >= den) {
            num.subtract(den);
            q |= uint64_t{1} << i;
        }
        den.shiftRightOne();
    }
    const bool sticky = !num.isZero() || d.inexact;

    // value = (q + fraction) × 2^-shift; keep `precision` bits, fewer below the normal range.
    int qBits = 0;
    for (uint64_t t = q; t != 0; t >>= 1) {
        ++qBits;
    }
    const int64_t leading = -shift + qBits - 1;
    // Exponent of the last bit kept. Below the normal range it stays at minExponent - (precision -
    // 1), which is how subnormals lose bits. For 1e23 q has 56 bits, so leading is 76, lsb 24 and
    // drop 3.
    const int64_t lsb = (leading >= f.minExponent ? leading : f.minExponent) - (f.precision - 1);
    const int64_t drop = lsb + shift;
    uint64_t m = 0;
    // drop is at least 2, so shifting by drop - 1 is valid. q has at most 56 bits, so from 62 on
    // it is less than half the last kept bit and rounds to zero.
    if (drop < 62) {
        m = q >> drop;
        const uint64_t rest = q & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        if (rest > half || (rest == half && (sticky || (m & 1) != 0))) {
            ++m;
        }
    }
    if (m == 0) {
        return false;
    }
    int64_t exponent = lsb;
    if (m == (uint64_t{1} << f.precision)) {
        m >>= 1;
        ++exponent;
    }
    int mBits = 0;
    for (uint64_t t = m; t != 0; t >>= 1) {
        ++mBits;
    }
    // Tested after rounding, since rounding up may be what carries the value past the largest
    // finite one.
    if (exponent + mBits - 1 > f.maxExponent) {
        return false;
    }
    // m fits T's significand and lsb is no lower than the smallest subnormal, so neither the cast
    // nor ldexp rounds again.
    out = std::ldexp(static_cast<T>(m), static_cast<int>(exponent));
    return true;
}

template <typename T>
bool convert(const Decimal& d, const Format& f, T& out) {
    if (d.digits.empty()) {
        out = 0;
        return true;
    }
    // Decimal exponent of the first digit: "15" with exponent 308 gives 309, too large for a
    // double. Rejecting it here also bounds the size of the BigInts, as parse() lets exponents
    // near 10^9 through.
    const int64_t leading = d.exponent + static_cast<int64_t>(d.digits.size()) - 1;
    if (leading >= f.overflowDecimal || leading <= f.underflowDecimal) {
        return false;
    }
    // Small integers times small powers of ten are exact in T, so one operation rounds once.
    constexpr int kExactPow10 = std::numeric_limits<T>::digits == 53 ? 22 : 10;
    if (!d.inexact && d.digits.size() <= 15 && d.exponent >= -kExactPow10 &&
        d.exponent <= kExactPow10) {
        uint64_t m = 0;
        for (char c : d.digits) {
            m = m * 10 + static_cast<uint64_t>(c - '0');
        }
        if (m <= (uint64_t{1} << f.precision)) {
            T scale = 1;
            for (int64_t i = 0; i < (d.exponent < 0 ? -d.exponent : d.exponent); ++i) {
                scale *= 10;
            }
            // Divide for a negative exponent, because 10^-n has no exact binary form: 1.25 becomes
            // 125 / 100, with both operands exact.
            out = d.exponent < 0 ? static_cast<T>(m) / scale : static_cast<T>(m) * scale;
            return true;
        }
    }
    return convertExact(d, f, out);
}

template <typename T>
std::from_chars_result parse(const char* first, const char* last, T& value, const Format& f) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) {
        ++p;
    }
    const T sign = negative ? T(-1) : T(1);

    if (startsWith(p, last, "inf")) {
        p += startsWith(p, last, "infinity") ? 8 : 3;
        value = sign * std::numeric_limits<T>::infinity();
        return {p, std::errc()};
    }
    if (startsWith(p, last, "nan")) {
        p += 3;
        // The bracketed part counts only when it is closed; in "nan(x" the number ends after
        // "nan".
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last &&
                   (isDigit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_')) {
                ++q;
            }
            if (q != last && *q == ')') {
                p = q + 1;
            }
        }
        // Multiplying by sign need not change the sign bit of a NaN.
        value = std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
        return {p, std::errc()};
    }

    Decimal d;
    bool sawDigit = false;
    // Keeps digits × 10^exponent in step with the text. Leading zeros only count in the fraction,
    // where they lower the exponent: "0.05" gives "5" and -2. Past kMaxDigits an integer digit
    // raises the exponent, while a fraction digit can only set inexact.
    const auto takeDigit = [&](char c, bool fraction) {
        sawDigit = true;
        if (c == '0' && d.digits.empty()) {
            d.exponent -= fraction ? 1 : 0;
        } else if (d.digits.size() < kMaxDigits) {
            d.digits.push_back(c);
            d.exponent -= fraction ? 1 : 0;
        } else {
            d.inexact = d.inexact || c != '0';
            d.exponent += fraction ? 0 : 1;
        }
    };
    for (; p != last && isDigit(*p); ++p) {
        takeDigit(*p, false);
    }
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p) {
            takeDigit(*p, true);
        }
    }
    if (!sawDigit) {
        return {first, std::errc::invalid_argument};
    }

    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool negativeExponent = q != last && *q == '-';
        if (q != last && (*q == '-' || *q == '+')) {
            ++q;
        }
        // An 'e' without digits after it is not part of the number: "1e+" yields 1 and leaves p on
        // the 'e'.
        if (q != last && isDigit(*q)) {
            int64_t e = 0;
            for (; q != last && isDigit(*q); ++q) {
                if (e < kExponentLimit) {
                    e = e * 10 + (*q - '0');
                }
            }
            d.exponent += negativeExponent ? -e : e;
            p = q;
        }
    }
    // Zero is in range whatever its exponent, and "-0" keeps its sign.
    if (d.digits.empty()) {
        value = sign * T(0);
        return {p, std::errc()};
    }
    // The first digit kept is nonzero, so this stops before the string runs empty. "1500" becomes
    // "15" with exponent 2, which lets more numbers take the short path in convert().
    while (d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }

    T result = 0;
    if (!convert(d, f, result)) {
        return {p, std::errc::result_out_of_range};
    }
    value = sign * result;
    return {p, std::errc()};
}

}  // namespace

std::from_chars_result parseNumber(const char* first, const char* last, double& value) {
    return parse(first, last, value, kDouble);
}

std::from_chars_result parseNumber(const char* first, const char* last, float& value) {
    return parse(first, last, value, kFloat);
}

}  // namespace perch
