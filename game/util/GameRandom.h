#pragma once

#include <array>
#include <cstdint>
#include <random>

// The game's random numbers, the same on every platform. The sequence is exactly that of the
// GNU C library's srand/rand (its default additive feedback generator: r[i] = r[i-3] + r[i-31]
// mod 2^32, output r >> 1, seeded by the 16807 LCG with 310 outputs discarded), so a seed
// plays the game it played when the game still drew from the Linux C library.
class GameRandom {
public:
    static constexpr int32_t kMax = 2147483647;  // RAND_MAX of that library

    explicit GameRandom(uint32_t value = 1) { seed(value); }

    // As srand: 0 seeds as 1 does.
    void seed(uint32_t seed);
    // The next value, 0 to kMax, as rand.
    int32_t next();

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    std::array<int32_t, kDegree> state_{};
    int front_ = kSeparation;
    int rear_ = 0;
};

// What libstdc++ computes for the standard distributions over std::mt19937 (the engine itself
// is the same everywhere; the distributions are not), so the bot's and the monkey's choices
// repeat under libc++ and in the browser as they do on Linux.
namespace portable {

// uniform_int_distribution<T>(0, count - 1)(rng) for count 1 to 2^32 - 1.
uint32_t below(std::mt19937& rng, uint32_t count);
// uniform_real_distribution<double>(lo, hi)(rng).
double between(std::mt19937& rng, double lo, double hi);

}  // namespace portable
