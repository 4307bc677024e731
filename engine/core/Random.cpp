#include "engine/core/Random.h"

namespace perch {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kStream = 0xda3e39cb94b95bdbULL;
}  // namespace

void Random::seed(uint64_t seedValue) {
    state_ = 0;
    increment_ = (kStream << 1u) | 1u;
    next();
    state_ += seedValue;
    next();
}

uint32_t Random::next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Random::below(uint32_t bound) {
    if (bound == 0) {
        return 0;
    }
    // Reject the few values that would make the low results more likely.
    const uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const uint32_t r = next();
        if (r >= threshold) {
            return r % bound;
        }
    }
}

int Random::between(int lo, int hi) {
    if (hi < lo) {
        const int t = lo;
        lo = hi;
        hi = t;
    }
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    if (span > UINT32_MAX) {
        // Only the full int range gets here: every 32-bit value is a valid answer.
        return static_cast<int>(static_cast<int64_t>(lo) + next());
    }
    return static_cast<int>(static_cast<int64_t>(lo) + below(static_cast<uint32_t>(span)));
}

float Random::unit() {
    // The top 24 bits fill a float's mantissa exactly, so 1.0 is never returned.
    return static_cast<float>(next() >> 8u) * (1.0f / 16777216.0f);
}

Random& effectsRandom() {
    static Random generator;
    return generator;
}

}  // namespace perch
