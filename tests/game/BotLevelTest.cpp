#include "automation/BotLevel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/Rules.h"
#include "tests/game/BoardPicture.h"

namespace {

// A board from a picture ('@' the bird, which has landed there: its cell carries colour 1, as
// it carries colour 1 now).
rules::GameState board(const std::vector<std::string>& rows) {
    rules::GameState s = testing_support::board(rows);
    s.colors[static_cast<size_t>(s.bird)] = ETileColorType_COLOR1;
    s.color = ETileColorType_COLOR1;
    return s;
}

}  // namespace

TEST(BotLevel, NamesRoundTripAndUnknownOnesAreRefused) {
    for (BotLevel l : {BotLevel::Greedy, BotLevel::Careful, BotLevel::Expert}) {
        EXPECT_EQ(parseBotLevel(botLevelName(l)), l);
    }
    EXPECT_EQ(parseBotLevel("Careful"), std::nullopt);
    EXPECT_EQ(parseBotLevel(""), std::nullopt);
}

TEST(BotLevel, TheCarefulPlayerChoosesAsAPlayerWould) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        DirctIndex expected;
    };
    const Case cases[] = {
        // Left boxes the bird in at once (no group: the landing makes a pair); right is open.
        {"keeps a way out", {"233..", "2.@..", "232.."}, {3, 1}},
        // Nothing scores anywhere: the diamond two cells to the right is worth the walk.
        {"walks to a diamond", {".....", "..@.D", "....."}, {3, 1}},
        // Landing below makes a group of three 1s now.
        {"takes the group", {".....", ".2@..", ".1..."}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rules::GameState s = board(c.rows);
        const BotChoice choice = chooseCarefully(s, BotLevel::Careful);
        EXPECT_EQ(choice.cell, s.cellOf(c.expected));
        EXPECT_FALSE(choice.stepBack);
    }
}

// The only move boxes the bird in; one step back onto the footprint to its right leaves room.
// The expert spends the energy, the careful player cannot.
TEST(BotLevel, OnlyTheExpertStepsBackOutOfATrap) {
    rules::GameState s = board({"232..", "2.@..", "232.."});
    s.colors[static_cast<size_t>(s.cellOf({3, 1}))] = ETileColorType_COLOR2;  // the footprint
    s.steps = {s.cellOf({3, 1})};
    s.energy = 1;
    const int trap = s.cellOf({1, 1});
    ASSERT_EQ(rules::legalMoves(s), std::vector<int>{trap});

    const BotChoice careful = chooseCarefully(s, BotLevel::Careful);
    EXPECT_EQ(careful.cell, trap);
    EXPECT_FALSE(careful.stepBack);
    const BotChoice expert = chooseCarefully(s, BotLevel::Expert);
    EXPECT_TRUE(expert.stepBack);

    // Without energy there is no way back.
    s.energy = 0;
    EXPECT_FALSE(chooseCarefully(s, BotLevel::Expert).stepBack);
}
