// The rules of play on a plain state: no stage, no nodes, no timers.
#include "rules/Rules.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/BoardPicture.h"

namespace {

using rules::GameState;

// Hands out the values it was given, in order, and records every request; past the script it
// answers the lowest value.
class ScriptedDraws : public rules::Draws {
public:
    explicit ScriptedDraws(std::vector<int> values = {}) : values_(values.begin(), values.end()) {}
    // count is how many values may come, not the highest one: (1, 100) asks for 1 to 100 and (2,
    // 4) for 2 to 5. The request is recorded before the script is looked at, so requests past its
    // end are in asked too.
    int random(int min, int count) override {
        asked.emplace_back(min, count);
        if (values_.empty()) {
            return min;
        }
        const int v = values_.front();
        values_.pop_front();
        // A range of zero or fewer values is checked as if it held one, min itself. A script value
        // outside the range fails the test but is still returned.
        EXPECT_TRUE(v >= min && v < min + std::max(count, 1))
            << v << " outside [" << min << ", " << min + count << ")";
        return v;
    }
    std::vector<std::pair<int, int>> asked;

private:
    std::deque<int> values_;
};

using testing_support::board;

// Cells are numbered row by row from the bottom left, so on a board 7 wide (3, 4) is cell 4 * 7 +
// 3 = 31.
int cell(const GameState& s, int x, int y) {
    return s.cellOf({x, y});
}

// Draws the state in the layout the test boards are written in, top row first: index 0 is y =
// height - 1, and on a board 9 high index 3 is y = 5. A barrier hides the colour of its cell, and
// the bird is not marked.
std::vector<std::string> picture(const GameState& s) {
    std::vector<std::string> rows;
    for (int y = s.height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < s.width; ++x) {
            const int c = cell(s, x, y);
            row += s.barriers[static_cast<size_t>(c)] > 0
                       ? 'B'
                       : static_cast<char>(s.colors[static_cast<size_t>(c)] == 0
                                               ? '.'
                                               : '0' + s.colors[static_cast<size_t>(c)]);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Rules, TheGroupIsTheConnectedCellsOfOneColourInFloodFillOrder) {
    const GameState s = board({
        "1.1..",
        "111.1",
        "2.11.",
        "1....",
    });
    // From (1, 2): left first, then right, above, below, depth first.
    EXPECT_EQ(rules::groupAt(s, cell(s, 1, 2)),
              (std::vector<int>{cell(s, 1, 2), cell(s, 0, 2), cell(s, 0, 3), cell(s, 2, 2),
                                cell(s, 2, 3), cell(s, 2, 1), cell(s, 3, 1)}));
    // Diagonal neighbours, other colours and blanks end a group.
    EXPECT_EQ(rules::groupAt(s, cell(s, 4, 2)), (std::vector<int>{cell(s, 4, 2)}));
    // The cell above is of colour 2, so this 1 stays apart from the large group of 1s.
    EXPECT_EQ(rules::groupAt(s, cell(s, 0, 0)), (std::vector<int>{cell(s, 0, 0)}));
    EXPECT_TRUE(rules::groupAt(s, cell(s, 1, 1)).empty()) << "a blank has no group";

    // To every edge: down into the bottom row, up into the top one, out to both sides.
    const GameState column = board({
        "2..",
        "2.3",
        "233",
    });
    EXPECT_EQ(rules::groupAt(column, cell(column, 0, 2)),
              (std::vector<int>{cell(column, 0, 2), cell(column, 0, 1), cell(column, 0, 0)}));
    EXPECT_EQ(rules::groupAt(column, cell(column, 0, 0)),
              (std::vector<int>{cell(column, 0, 0), cell(column, 0, 1), cell(column, 0, 2)}));
    EXPECT_EQ(rules::groupAt(column, cell(column, 1, 0)),
              (std::vector<int>{cell(column, 1, 0), cell(column, 2, 0), cell(column, 2, 1)}));
}

TEST(Rules, NeighboursAreAboveBelowLeftRightOnTheBoard) {
    // The order here, above, below, left, right, is not the one groupAt walks in, and it is
    // compared exactly. At a corner the missing sides are left out, not filled with a placeholder.
    const GameState s = GameState::empty(7, 9);
    struct Case {
        int x, y;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {3, 4, {{3, 5}, {3, 3}, {2, 4}, {4, 4}}},
        {0, 0, {{0, 1}, {1, 0}}},
        {6, 8, {{6, 7}, {5, 8}}},
    };
    for (const auto& c : cases) {
        std::vector<int> expected;
        for (auto [x, y] : c.expected) {
            expected.push_back(cell(s, x, y));
        }
        EXPECT_EQ(rules::neighbours(s, cell(s, c.x, c.y)), expected) << c.x << "," << c.y;
    }
    // A board of 7 by 9 has the cells 0 to 62, so these are the numbers just outside either end.
    EXPECT_TRUE(rules::neighbours(s, -1).empty());
    EXPECT_TRUE(rules::neighbours(s, 63).empty());
}

TEST(Rules, ConsecutiveEliminationsMultiplyAndABreakResetsTheMultiplier) {
    // Three landings on prepared groups of 3, 4 and 3, then a quiet one, then 3 again.
    GameState s = board({
        ".......",
        ".......",
        ".......",
        "11.222.",
        ".......",
        "33.....",
        ".......",
        "11.....",
        ".......",
    });
    ScriptedDraws draws;
    // With no barrier rule given, only the groups and the multiplier decide the points.
    const rules::Dice dice{draws, {}};
    struct Step {
        int x, y;
        ETileColorType color;
        int comboBefore, points;
    };
    // The points are the group's size, landing cell included, times one more than the eliminations
    // before it in the run: 3 * 1, 4 * 2, 3 * 3. A comboBefore of -1 marks the landing that
    // eliminates nothing; it scores 0 and starts the count afresh, so the last group is worth 3 *
    // 1 again.
    const Step steps[] = {
        {2, 5, ETileColorType_COLOR1, 0, 3}, {6, 5, ETileColorType_COLOR2, 1, 8},
        {2, 3, ETileColorType_COLOR3, 2, 9}, {5, 0, ETileColorType_COLOR2, -1, 0},
        {2, 1, ETileColorType_COLOR1, 0, 3},
    };
    int total = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.x) + "," + std::to_string(step.y));
        // Set before each landing, because a landing draws the next colour into the state.
        s.color = step.color;
        const rules::Landing r = rules::land(s, cell(s, step.x, step.y), dice);
        EXPECT_EQ(r.eliminated, step.comboBefore >= 0);
        if (r.eliminated) {
            EXPECT_EQ(r.comboBefore, step.comboBefore);
            EXPECT_EQ(r.variants.size(), r.group.size());
        }
        EXPECT_EQ(r.points, step.points);
        total += step.points;
        EXPECT_EQ(s.score, total);
        EXPECT_EQ(s.bird, cell(s, step.x, step.y));
    }
    EXPECT_EQ(picture(s)[3], ".......") << "the group of 4 left nothing behind";
}

TEST(Rules, EveryTwoEliminationsEarnOneEnergyUpToFive) {
    GameState s = GameState::empty(7, 9);
    ScriptedDraws draws;
    const rules::Dice dice{draws, {}};
    s.energy = 4;
    // Starting from energy 4, the second round brings it to 5. The fourth still reports
    // energyEarned, but the total stays at the maximum.
    for (int round = 0; round < 4; ++round) {
        // The elimination of the round before blanked these two cells, so they are painted again.
        s.colors[static_cast<size_t>(cell(s, 0, 0))] = ETileColorType_COLOR1;
        s.colors[static_cast<size_t>(cell(s, 1, 0))] = ETileColorType_COLOR1;
        s.color = ETileColorType_COLOR1;
        const rules::Landing r = rules::land(s, cell(s, 2, 0), dice);
        ASSERT_TRUE(r.eliminated);
        EXPECT_EQ(r.energyEarned, round % 2 == 1);
        EXPECT_EQ(s.eliminateCount, (round + 1) % 2);
    }
    EXPECT_EQ(s.energy, rules::kMaxEnergy);
}

TEST(Rules, TheEndTestRunsAfterTheEliminationHasFreedCells) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int x, y;
        bool over;
    };
    // Only the four sides count. In the first case the two 1s in the bottom corners touch the
    // landing diagonally and do not help; in the second the 1s above and to the left form a group
    // of 3 with it, and their blanked cells keep the game going.
    const Case cases[] = {
        {"boxed in by colours and a barrier", {"2B2", "3.3", "121"}, 1, 1, true},
        {"the landing's own group frees its neighbours", {"212", "1.2", "323"}, 1, 1, false},
        {"the edge counts as not free", {"...", "2..", ".3."}, 0, 0, true},
        {"one free neighbour is enough", {"...", "2..", "..."}, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState s = board(c.rows);
        ScriptedDraws draws;
        s.color = ETileColorType_COLOR1;
        const rules::Landing r = rules::land(s, cell(s, c.x, c.y), {draws, {}});
        EXPECT_EQ(r.gameOver, c.over);
        EXPECT_EQ(s.ended, c.over);
    }
}

TEST(Rules, AnEndedGameTakesNoMoveAndNoStepBack) {
    GameState s = board({"2B2", "3.3", "121"});
    ScriptedDraws draws;
    const rules::Dice dice{draws, {}};
    s.color = ETileColorType_COLOR1;
    // Energy and a footprint are both at hand, so a refused step back can only come from the game
    // having ended.
    s.energy = 3;
    s.steps = {cell(s, 1, 2)};
    ASSERT_TRUE(rules::land(s, cell(s, 1, 1), dice).gameOver);
    EXPECT_TRUE(rules::legalMoves(s).empty());
    const rules::StepBack back = rules::stepBack(s, dice);
    EXPECT_FALSE(back.stepped);
    EXPECT_EQ(s.energy, 3);
    EXPECT_EQ(s.steps.size(), 1u);
    // A continuation goes on from the footprint.
    const rules::Continuation c = rules::continueGame(s, dice);
    EXPECT_EQ(c.walked, (std::vector<int>{cell(s, 1, 2)}));
    EXPECT_EQ(c.landing.cell, cell(s, 1, 2));
}

TEST(Rules, OnlyTheLastFiveFootprintsAreKept) {
    GameState s = GameState::empty(7, 9);
    s.bird = cell(s, 0, 0);
    ScriptedDraws draws;
    const rules::Dice dice{draws, {}};
    for (int x = 1; x <= 6; ++x) {
        // Gives the colours 2, 3, 1, 2, 3, 1, so no two cells next to each other are given the
        // same one and no group can form on the way.
        s.color = static_cast<ETileColorType>(x % 3 + 1);
        rules::move(s, cell(s, x, 0), dice);
    }
    // Each move records the cell it leaves: 0 to 5 in six moves, of which the oldest, 0, is
    // dropped. In the bottom row a cell's number is its x.
    EXPECT_EQ(s.steps, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Rules, StepBackWalksTheFootprintsAndLandsWhenEnergyRunsOut) {
    GameState s = GameState::empty(7, 9);
    s.bird = cell(s, 3, 0);
    // The newest footprint is at the end, and steps back take from there: (2, 0) first, then (1,
    // 0). Each costs one energy.
    s.steps = {cell(s, 0, 0), cell(s, 1, 0), cell(s, 2, 0)};
    s.energy = 2;
    s.color = ETileColorType_COLOR2;
    ScriptedDraws draws;
    const rules::Dice dice{draws, {}};

    rules::StepBack first = rules::stepBack(s, dice);
    EXPECT_TRUE(first.stepped);
    EXPECT_EQ(first.to, cell(s, 2, 0));
    EXPECT_FALSE(first.landing.has_value());
    // While the bird is between steps back, back holds the cell it stands on; the landing sets it
    // to -1.
    EXPECT_EQ(s.back, cell(s, 2, 0));

    rules::StepBack second = rules::stepBack(s, dice);
    ASSERT_TRUE(second.landing.has_value()) << "no energy left: it lands at once";
    EXPECT_EQ(second.landing->cell, cell(s, 1, 0));
    EXPECT_EQ(s.colors[static_cast<size_t>(cell(s, 1, 0))], ETileColorType_COLOR2);
    EXPECT_EQ(s.energy, 0);
    EXPECT_EQ(s.back, -1);
    EXPECT_FALSE(rules::stepBack(s, dice).stepped);
}

TEST(Rules, BarriersWearByEliminatedNeighboursAndBreakAtZero) {
    GameState s = GameState::empty(7, 9);
    rules::putBarrier(s, cell(s, 3, 4), 2);
    rules::putBarrier(s, cell(s, 5, 5), 5);
    rules::putBarrier(s, cell(s, 0, 0), 1);
    // A group touching (3, 4) on two sides and (5, 5) on one.
    const std::vector<int> group = {cell(s, 2, 4), cell(s, 3, 5), cell(s, 4, 5)};
    // (3, 4) is touched by (2, 4) and (3, 5), so its 2 hits are used up. (5, 5) is touched by (4,
    // 5) alone and goes from 5 to 4.
    const rules::BarrierWear wear = rules::wearBarriers(s, group);
    EXPECT_EQ(wear.broken, (std::vector<int>{cell(s, 3, 4)}));
    // worn lists every barrier left standing, in the order they were put, even (0, 0), which
    // nothing touched and which keeps its 1 hit.
    EXPECT_EQ(wear.worn, (std::vector<int>{cell(s, 5, 5), cell(s, 0, 0)}));
    EXPECT_EQ(s.barriers[static_cast<size_t>(cell(s, 5, 5))], 4);
    EXPECT_EQ(s.barriers[static_cast<size_t>(cell(s, 0, 0))], 1);
    EXPECT_EQ(s.barrierOrder, (std::vector<int>{cell(s, 5, 5), cell(s, 0, 0)}));
}

TEST(Rules, ABarrierComesWhenItsRuleAndDiceAllow) {
    struct Case {
        const char* name;
        int percent;  // the rule's chance; a placement every 20 points
        int sinceBefore;
        std::vector<int> dice;
        int placedCell;  // -1: none
        int hits;
        int sinceAfter;
    };
    // The 5 points are added before the test against 20: 10 becomes 15 and no barrier is due, 20
    // becomes 25 and one is. The chance is met by a draw up to the percentage, 50 but not 51. A
    // drawn cell is one more than its number, so 11 means cell 10. The points go back to 0 only
    // when a cell was accepted; otherwise the 25 stay.
    const Case cases[] = {
        {"too few points since the last", 50, 10, {}, -1, 0, 15},
        {"the chance says no", 50, 20, {51}, -1, 0, 25},
        {"the chance says yes", 50, 20, {50, 11, 3}, 10, 3, 0},
        {"a sure rule at the highest draw", 100, 20, {100, 11, 2}, 10, 2, 0},
        {"the most hits a barrier takes", 50, 20, {1, 11, 5}, 10, 5, 0},
        {"the cell is the bird's", 50, 20, {1, 1}, -1, 0, 25},
        {"a barrier already there is redrawn", 50, 20, {1, 31}, 30, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState s = GameState::empty(7, 9);
        s.bird = 0;
        rules::putBarrier(s, 30, 4);
        s.scoreSinceBarrier = c.sinceBefore;
        ScriptedDraws draws(c.dice);
        const auto rule = [&c](int) { return std::optional<rules::BarrierRule>({20, c.percent}); };
        const rules::BarrierPlacement p = rules::addScore(s, 5, {draws, rule});
        EXPECT_EQ(p.cell, c.placedCell);
        EXPECT_EQ(s.scoreSinceBarrier, c.sinceAfter);
        if (c.placedCell >= 0) {
            const bool isNew = c.placedCell != 30;
            EXPECT_EQ(p.isNew, isNew);
            EXPECT_EQ(p.count, c.hits);
            EXPECT_EQ(s.barriers[static_cast<size_t>(c.placedCell)], c.hits);
            // The chance from 1 to 100, the cell from every cell, a new one's hits from 2 to 5.
            auto asked = std::vector<std::pair<int, int>>{{1, 100}, {1, 63}, {2, 4}};
            // A barrier already on the cell keeps its hits, so no third request is made for them.
            asked.resize(isNew ? 3 : 2);
            EXPECT_EQ(draws.asked, asked);
        }
        EXPECT_EQ(s.barrierOrder.size(), c.placedCell >= 0 && c.placedCell != 30 ? 2u : 1u);
        EXPECT_EQ(s.score, 5);
    }
}

TEST(Rules, DiamondsGoOnlyOnFreeBlankCellsAndNeverASixth) {
    GameState s = board({"1..", "...", ".@."});
    struct Case {
        std::vector<int> dice;
        int expected;
    };
    // The cases share one state, so their order matters: the fourth puts the diamond that the
    // fifth runs into. The second draw is one more than the cell's number, so 9 means cell 8.
    const Case cases[] = {
        {{0}, -1},     // one chance in two says no
        {{1, 7}, -1},  // (0, 2) is painted
        {{1, 2}, -1},  // the bird's cell
        {{1, 9}, 8},   // (2, 2)
        {{1, 9}, -1},  // a diamond lies there already
    };
    for (const auto& c : cases) {
        ScriptedDraws draws(c.dice);
        EXPECT_EQ(rules::dropDiamond(s, draws), c.expected);
    }
    EXPECT_EQ(s.diamondCount, 1);
    s.diamondCount = rules::kMaxDiamonds;
    // The draw 4 would mean cell 3, which is free and blank, so only the full count can refuse it.
    ScriptedDraws draws({1, 4});
    EXPECT_EQ(rules::dropDiamond(s, draws), -1);
    EXPECT_EQ(draws.asked.size(), 1u) << "five on the board: no cell is even drawn";
}

TEST(Rules, ALandingDrawsInTheGamesOrder) {
    // Variants of the eliminated cells first, then the barrier's chance, cell and count, and
    // last the new colour.
    GameState s = board({".......", "11.....", "......."});
    s.color = ETileColorType_COLOR1;
    // In the order of use: three variants, the chance 1, the draw 21 for cell 20, 4 hits, and
    // colour 3. With a seeded source, a draw added, dropped or moved would change those after it,
    // so the order is part of the rules.
    ScriptedDraws draws({2, 1, 0, 1, 21, 4, 3});
    // A rule of 0 points and 100 percent makes a barrier due at this landing, whatever the score.
    const auto always = [](int) { return std::optional<rules::BarrierRule>({0, 100}); };
    const rules::Landing r = rules::land(s, cell(s, 2, 1), {draws, always});
    ASSERT_TRUE(r.eliminated);
    EXPECT_EQ(draws.asked, (std::vector<std::pair<int, int>>{
                               {0, 3}, {0, 3}, {0, 3}, {1, 100}, {1, 21}, {2, 4}, {1, 3}}));
    EXPECT_EQ(r.variants, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(r.placed.cell, 20);
    EXPECT_EQ(r.placed.count, 4);
    EXPECT_EQ(s.color, ETileColorType_COLOR3);
}

TEST(Rules, ContinuingWalksBackEveryFootprintBlankingThem) {
    GameState s = GameState::empty(7, 9);
    ScriptedDraws draws;
    const rules::Dice dice{draws, {}};
    for (int x = 0; x < 5; ++x) {
        s.steps.push_back(cell(s, x, 4));
        s.colors[static_cast<size_t>(cell(s, x, 4))] = ETileColorType_COLOR2;
    }
    s.bird = cell(s, 5, 4);
    s.colors[static_cast<size_t>(s.bird)] = ETileColorType_COLOR3;
    // Less than the five footprints: continuing does not pay for its steps with energy, and it
    // leaves none.
    s.energy = 2;
    s.color = ETileColorType_COLOR1;
    const rules::Continuation c = rules::continueGame(s, dice);
    EXPECT_EQ(c.walked.size(), 5u);
    EXPECT_EQ(c.walked.front(), cell(s, 4, 4));
    EXPECT_EQ(s.bird, cell(s, 0, 4));
    EXPECT_EQ(s.energy, 0);
    EXPECT_TRUE(s.steps.empty());
    // Index 4 is y = 4 on a board 9 high. The bird lands on the oldest footprint, (0, 4), with the
    // colour it carried, 1.
    EXPECT_EQ(picture(s)[4], "1....3.") << "blanked, the stuck cell kept, the bird landed";
}

TEST(Rules, BoardsFromThreeToFifteenPlay) {
    struct Case {
        int w, h;
        bool plays;
    };
    // Both sides must lie from 3 to 15, so one side out of range is enough to refuse, as in 2 by 3
    // and 16 by 15.
    const Case cases[] = {{3, 3, true},    {15, 15, true},    {7, 9, true},  {3, 15, true},
                          {1, 1, false},   {1, 9, false},     {7, 1, false}, {2, 3, false},
                          {16, 15, false}, {300, 300, false}, {0, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(rules::isPlayableSize(c.w, c.h), c.plays) << c.w << "x" << c.h;
    }
}

TEST(Rules, TheBirdStartsAroundTheMiddleOfEveryPlayableBoard) {
    for (int w = rules::kMinSide; w <= rules::kMaxSide; ++w) {
        for (int h = rules::kMinSide; h <= rules::kMaxSide; ++h) {
            for (int pick : {0, 2}) {
                GameState s;
                // The second and third values place the bird. For a width of 4 they give the
                // columns 1 and 3, for 15 the columns 6 and 8.
                ScriptedDraws draws({1, w / 2 - 1 + pick, h / 2 - 1 + pick});
                rules::startGame(s, w, h, draws);
                ASSERT_TRUE(s.isCell(s.bird)) << w << "x" << h;
                const DirctIndex b = s.cellAt(s.bird);
                // Doubled so that the middle of an even side stays a whole number; 3 means one and
                // a half cells. Column 3 of 4 gives |6 - 3| = 3, just allowed.
                EXPECT_LE(std::abs(2 * b.x - (w - 1)), 3) << w << "x" << h;
                EXPECT_LE(std::abs(2 * b.y - (h - 1)), 3) << w << "x" << h;
                EXPECT_FALSE(rules::legalMoves(s).empty());
            }
        }
    }
}

}  // namespace
