#pragma once

#include <cstdint>

namespace perch {

// A small seeded generator (PCG32) for visual effects. The engine never touches the C rand()
// sequence, which belongs to the game's own random choices; effects draw from here instead.
class Random {
public:
    static constexpr uint64_t kDefaultSeed = 0x853c49e6748fea9bULL;

    explicit Random(uint64_t seedValue = kDefaultSeed) { seed(seedValue); }

    // The same seed always gives the same sequence.
    void seed(uint64_t seedValue);

    // 32 uniformly distributed bits.
    uint32_t next();
    // Uniform in [0, bound); 0 when bound is 0. Unbiased.
    uint32_t below(uint32_t bound);
    // Uniform integer in [lo, hi] (the bounds may come in either order).
    int between(int lo, int hi);
    // Uniform in [0, 1).
    float unit();
    // Uniform in [-1, 1).
    float symmetric() { return unit() * 2.0f - 1.0f; }
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

// The process-wide generator shared by particles and other effects.
Random& effectsRandom();

}  // namespace perch
