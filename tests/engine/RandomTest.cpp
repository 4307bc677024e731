/*
 * Checks the generator from fixed seeds, so the outcome repeats from run to run: equal seeds must
 * give equal sequences, and the range helpers must keep their limits for reversed, single-value,
 * empty and widest ranges.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/core/Random.h"

using perch::Random;

TEST(RandomTest, SameSeedSameSequence) {
    Random a(7);
    Random b(7);
    Random c(8);
    std::vector<uint32_t> fromA, fromB, fromC;
    for (int i = 0; i < 16; ++i) {
        fromA.push_back(a.next());
        fromB.push_back(b.next());
        fromC.push_back(c.next());
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);
    // By now a is 16 draws in, so reseeding must discard its whole state to match c from the first
    // value.
    a.seed(8);
    for (uint32_t expected : fromC) {
        EXPECT_EQ(a.next(), expected);
    }
}

TEST(RandomTest, RangesStayInBounds) {
    Random r(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const float u = r.unit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        const float s = r.symmetric();
        EXPECT_GE(s, -1.0f);
        EXPECT_LT(s, 1.0f);
        // The bounds come in reversed and both ends count: -2 to 3 is six values, the size seen
        // must reach.
        const int n = r.between(3, -2);
        EXPECT_GE(n, -2);
        EXPECT_LE(n, 3);
        seen.insert(n);
        EXPECT_LT(r.below(5), 5u);
    }
    EXPECT_EQ(seen.size(), 6u);  // every value turns up
    EXPECT_EQ(r.below(0), 0u);
    // The widest range computes its span without overflow (UBSan watches) and reaches both
    // signs.
    bool negative = false, positive = false;
    for (int i = 0; i < 64; ++i) {
        const int any = r.between(INT_MIN, INT_MAX);
        negative = negative || any < 0;
        positive = positive || any > 0;
    }
    EXPECT_TRUE(negative && positive);
    EXPECT_EQ(r.between(5, 5), 5);
}

TEST(RandomTest, EffectsGeneratorIsSharedAndSeedable) {
    // If this returned a copy, the seed would be lost before the next call.
    perch::effectsRandom().seed(123);
    const uint32_t first = perch::effectsRandom().next();
    perch::effectsRandom().seed(123);
    EXPECT_EQ(perch::effectsRandom().next(), first);
}
