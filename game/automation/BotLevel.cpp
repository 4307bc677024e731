#include "automation/BotLevel.h"

#include <algorithm>
#include <vector>

#include "rules/Rules.h"

namespace {

// The player's weights, in tenths of a point: points count most, a sure end of the game
// outweighs any points a few moves could bring, and room to move and a diamond in reach come
// between.
constexpr int kPerPoint = 10;
constexpr int kGameOver = -3000;
constexpr int kPerFreeNeighbour = 12;
constexpr int kPerRoomCell = 4;
constexpr int kRoomCap = 16;  // beyond this much room, more is no safer
constexpr int kDiamond = 200;
constexpr int kPerDiamondStep = 10;
// A step back costs a unit of energy, which could have saved a later game.
constexpr int kStepBackCost = 150;
// A best move whose outlook is this bad is a trap (about one chance in four of the end).
constexpr int kTrap = kGameOver / 4;
// How many moves ahead the player looks, this one included.
constexpr int kDepth = 3;

// The player does not know the draws to come: every later draw is the first possible value,
// and colours are weighed one by one instead. No barrier rules: barriers cannot be foreseen.
class FirstDraws : public rules::Draws {
public:
    int random(int min, int /*count*/) override { return min; }
};

struct Search {
    FirstDraws draws;
    rules::Dice dice{draws, {}};

    // Free cells reachable from the bird, up to the cap, and the steps to the nearest diamond
    // (-1 when none lies in reach).
    void survey(const rules::GameState& s, int& room, int& diamondSteps) const {
        room = 0;
        diamondSteps = -1;
        std::vector<int> distance(static_cast<size_t>(s.cellCount()), -1);
        std::vector<int> open = {s.bird};
        distance[static_cast<size_t>(s.bird)] = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            const int cell = open[i];
            const int d = distance[static_cast<size_t>(cell)];
            if (cell != s.bird && s.diamonds[static_cast<size_t>(cell)] != 0 && diamondSteps < 0) {
                diamondSteps = d;
            }
            for (int n : rules::neighbours(s, cell)) {
                if (distance[static_cast<size_t>(n)] < 0 && rules::isFree(s, n)) {
                    distance[static_cast<size_t>(n)] = d + 1;
                    open.push_back(n);
                    room += room < kRoomCap ? 1 : 0;
                }
            }
        }
    }

    // How good the board looks with nothing more looked ahead.
    int outlook(const rules::GameState& s) const {
        int room = 0;
        int diamondSteps = -1;
        survey(s, room, diamondSteps);
        int v =
            static_cast<int>(rules::legalMoves(s).size()) * kPerFreeNeighbour + room * kPerRoomCell;
        if (diamondSteps > 0) {
            v += std::max(0, kDiamond / 2 - diamondSteps * kPerDiamondStep);
        }
        return v;
    }

    // What a landing brought, and what follows it `depth` moves on.
    int after(const rules::GameState& s, const rules::Landing& l, bool diamond, int depth) {
        int v = l.points * kPerPoint + (diamond ? kDiamond : 0);
        if (l.gameOver || s.ended) {
            return v + kGameOver;
        }
        return v + (depth > 0 ? expected(s, depth) : outlook(s));
    }

    int moveValue(const rules::GameState& s, int cell, int depth) {
        rules::GameState t = s;
        bool diamond = false;
        const rules::Landing l = rules::move(t, cell, dice, &diamond);
        return after(t, l, diamond, depth - 1);
    }

    // The best move's value with the colour carried now.
    int best(const rules::GameState& s, int depth) {
        int top = kGameOver;
        for (int cell : rules::legalMoves(s)) {
            top = std::max(top, moveValue(s, cell, depth));
        }
        return top;
    }

    // The mean over the three colours the bird may carry next.
    int expected(const rules::GameState& s, int depth) {
        rules::GameState t = s;
        int sum = 0;
        for (ETileColorType c :
             {ETileColorType_COLOR1, ETileColorType_COLOR2, ETileColorType_COLOR3}) {
            t.color = c;
            sum += best(t, depth);
        }
        return sum / 3;
    }

    // One step back and the landing where it ends, as the energy button gives it.
    int stepBackValue(const rules::GameState& s) {
        rules::GameState t = s;
        rules::StepBack r = rules::stepBack(t, dice);
        if (!r.stepped) {
            return kGameOver * 2;
        }
        const rules::Landing l = r.landing ? *r.landing : rules::landAgain(t, dice);
        return after(t, l, false, kDepth - 1) - kStepBackCost;
    }
};

}  // namespace

const char* botLevelName(BotLevel level) {
    switch (level) {
        case BotLevel::Greedy:
            return "greedy";
        case BotLevel::Careful:
            return "careful";
        case BotLevel::Expert:
            return "expert";
    }
    return "greedy";
}

std::optional<BotLevel> parseBotLevel(const std::string& name) {
    for (BotLevel l : {BotLevel::Greedy, BotLevel::Careful, BotLevel::Expert}) {
        if (name == botLevelName(l)) {
            return l;
        }
    }
    return std::nullopt;
}

const char* botLevelNames() {
    return "greedy, careful or expert";
}

BotChoice chooseCarefully(const rules::GameState& s, BotLevel level) {
    Search search;
    BotChoice choice;
    int top = 0;
    for (int cell : rules::legalMoves(s)) {
        const int v = search.moveValue(s, cell, kDepth);
        if (choice.cell < 0 || v > top) {
            top = v;
            choice.cell = cell;
        }
    }
    if (choice.cell < 0) {
        return choice;
    }
    if (level == BotLevel::Expert && top < kTrap && s.energy >= 1 && !s.steps.empty() &&
        search.stepBackValue(s) > top) {
        choice.stepBack = true;
    }
    return choice;
}
