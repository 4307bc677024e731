#include "util/GameRandom.h"

#include <cmath>

void GameRandom::seed(uint32_t seed) {
    // The library keeps its state in signed 32-bit words and divides with C's truncation.
    int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    state_[0] = word;
    for (int i = 1; i < kDegree; ++i) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        int64_t next = 16807 * lo - 2836 * hi;
        if (next < 0) {
            next += 2147483647;
        }
        word = static_cast<int32_t>(next);
        state_[static_cast<size_t>(i)] = word;
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < kDegree * 10; ++i) {
        next();
    }
}

int32_t GameRandom::next() {
    const uint32_t value = static_cast<uint32_t>(state_[static_cast<size_t>(front_)]) +
                           static_cast<uint32_t>(state_[static_cast<size_t>(rear_)]);
    state_[static_cast<size_t>(front_)] = static_cast<int32_t>(value);
    front_ = front_ + 1 == kDegree ? 0 : front_ + 1;
    rear_ = rear_ + 1 == kDegree ? 0 : rear_ + 1;
    return static_cast<int32_t>(value >> 1);
}

namespace portable {

uint32_t below(std::mt19937& rng, uint32_t count) {
    // Lemire's nearly divisionless method, as libstdc++ does it for a 32-bit engine.
    uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(rng())) * count;
    auto low = static_cast<uint32_t>(product);
    if (low < count) {
        const uint32_t threshold = (0u - count) % count;
        while (low < threshold) {
            product = static_cast<uint64_t>(static_cast<uint32_t>(rng())) * count;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<uint32_t>(product >> 32);
}

double between(std::mt19937& rng, double lo, double hi) {
    // generate_canonical<double, 53>: two 32-bit draws, the second the high part.
    double sum = static_cast<double>(static_cast<uint32_t>(rng()));
    sum += static_cast<double>(static_cast<uint32_t>(rng())) * 4294967296.0;
    double unit = sum / 18446744073709551616.0;
    if (unit >= 1.0) {
        unit = std::nextafter(1.0, 0.0);
    }
    // Rounded on its own: a fused multiply-add (arm64) would round once and differ.
    const volatile double scaled = unit * (hi - lo);
    return scaled + lo;
}

}  // namespace portable
