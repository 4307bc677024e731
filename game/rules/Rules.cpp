/*
 * Carries a GameState from one landing to the next: a move or a step back ends in land, which
 * paints, clears groups, scores, wears barriers, picks the next colour and tests for the end.
 * Scoring leads on to barrier placement through addScore and placeBarrier, and the questions such
 * as isFree and neighbours feed both the moves and the end test. All functions share the state
 * passed in and index its per-cell arrays by the same cell number. The order of the draws is part
 * of the behaviour: adding, dropping or swapping one changes every later result from the same
 * stream.
 */
#include "rules/Rules.h"

#include <algorithm>
#include <cstdlib>

namespace rules {

// A blank cell's cosmetic look; drawn from the game's stream like every other choice.
int drawVariant(Draws& draws) {
    return draws.random(0, kBlankVariants);
}

int drawDiamondCredit(Draws& draws) {
    // random takes a count, not an upper bound, hence the + 1: limits 2 and 9 give random(2, 8),
    // which yields 2 to 9.
    return draws.random(kMinDiamondCredit, kMaxDiamondCredit - kMinDiamondCredit + 1);
}

bool drawBarrierChance(Draws& draws, int percent) {
    // The draw is 1 to 100, so 0 percent never passes and 100 always does.
    return draws.random(1, 100) <= percent;
}

namespace {

size_t at(int cell) {
    return static_cast<size_t>(cell);
}

ETileColorType drawColor(Draws& draws) {
    return static_cast<ETileColorType>(draws.random(1, 3));
}

// Flood fill in the game's order, with an explicit stack (the same visiting order as the
// recursive fill: left, right, above, below, depth first). `override` paints one cell with
// `as` for the question "what if the bird landed here".
std::vector<int> fill(const GameState& s, int start, int override, ETileColorType as) {
    std::vector<int> group;
    if (!s.isCell(start)) {
        return group;
    }
    auto colorOf = [&](int cell) { return cell == override ? as : s.colors[at(cell)]; };
    const ETileColorType color = colorOf(start);
    if (color == ETileColorType_BLANK) {
        return group;
    }
    std::vector<char> seen(at(s.cellCount()), 0);
    std::vector<int> open = {start};
    while (!open.empty()) {
        const int cell = open.back();
        open.pop_back();
        // Several neighbours can push the same cell before it is visited; the later copies are
        // dropped here, so the group lists it once and its size can be scored.
        if (seen[at(cell)] != 0) {
            continue;
        }
        seen[at(cell)] = 1;
        group.push_back(cell);
        const int x = cell % s.width;
        const int y = cell / s.width;
        // Pushed in reverse so that the left neighbour is visited first.
        const int around[4][2] = {{y >= 1, cell - s.width},
                                  {y + 1 < s.height, cell + s.width},
                                  {x + 1 < s.width, cell + 1},
                                  {x > 0, cell - 1}};
        for (const auto& [onBoard, next] : around) {
            // onBoard must be tested first, because next may lie outside the arrays or in another
            // row.
            if (onBoard != 0 && seen[at(next)] == 0 && colorOf(next) == color) {
                open.push_back(next);
            }
        }
    }
    return group;
}

}  // namespace

GameState GameState::empty(int width, int height) {
    GameState s;
    // Negative sides become 0 before cellCount is used, so the three arrays get exactly one entry
    // per cell.
    s.width = std::max(width, 0);
    s.height = std::max(height, 0);
    s.colors.assign(at(s.cellCount()), ETileColorType_BLANK);
    s.barriers.assign(at(s.cellCount()), 0);
    s.diamonds.assign(at(s.cellCount()), 0);
    return s;
}

bool isPlayableSize(int width, int height) {
    return width >= kMinSide && width <= kMaxSide && height >= kMinSide && height <= kMaxSide;
}

bool isFree(const GameState& s, int cell) {
    return s.isCell(cell) && s.colors[at(cell)] == ETileColorType_BLANK &&
           s.barriers[at(cell)] <= 0;
}

std::vector<int> neighbours(const GameState& s, int cell) {
    std::vector<int> cells;
    if (s.width < 1 || !s.isCell(cell)) {
        return cells;
    }
    const int x = cell % s.width;
    const int y = cell / s.width;
    if (y + 1 < s.height) {
        cells.push_back(cell + s.width);
    }
    if (y >= 1) {
        cells.push_back(cell - s.width);
    }
    if (x >= 1) {
        cells.push_back(cell - 1);
    }
    if (x + 1 < s.width) {
        cells.push_back(cell + 1);
    }
    return cells;
}

bool takesTap(const GameState& s, int cell) {
    return isFree(s, cell);
}

bool isBesideBird(const GameState& s, int cell) {
    if (!s.isCell(cell) || !s.isCell(s.bird)) {
        return false;
    }
    // Compares coordinates, not indices: on a board 5 wide, cells 4 and 5 differ by one but lie at
    // the end of one row and the start of the next.
    const DirctIndex c = s.cellAt(cell);
    const DirctIndex b = s.cellAt(s.bird);
    return (c.x == b.x && std::abs(c.y - b.y) == 1) || (c.y == b.y && std::abs(c.x - b.x) == 1);
}

bool canMoveTo(const GameState& s, int cell) {
    return !s.ended && takesTap(s, cell) && isBesideBird(s, cell);
}

std::vector<int> legalMoves(const GameState& s) {
    std::vector<int> moves;
    if (s.ended) {
        return moves;
    }
    for (int cell : neighbours(s, s.bird)) {
        if (isFree(s, cell)) {
            moves.push_back(cell);
        }
    }
    return moves;
}

bool isBoxedIn(const GameState& s, int cell) {
    const std::vector<int> around = neighbours(s, cell);
    // A cell without neighbours, such as one off the board, also counts as boxed in, since none_of
    // is true for an empty list.
    return std::none_of(around.begin(), around.end(), [&](int n) { return isFree(s, n); });
}

std::vector<int> groupAt(const GameState& s, int cell) {
    // No cell has index -1, so nothing is overridden and the real colours are used.
    return fill(s, cell, -1, ETileColorType_BLANK);
}

int groupIfLanded(const GameState& s, int cell) {
    // Asks without painting: the cell is treated as holding the carried colour, and the state
    // stays as it is.
    return static_cast<int>(fill(s, cell, cell, s.color).size());
}

// Barriers are not looked at here, so placeBarrier can draw a cell that already has one.
bool isFreeForPlacement(const GameState& s, int cell) {
    return s.isCell(cell) && cell != s.bird && s.diamonds[at(cell)] == 0 &&
           s.colors[at(cell)] == ETileColorType_BLANK;
}

void placeBird(GameState& s, Draws& draws) {
    // A width of 8 gives columns 3 to 5, a width of 3 gives 0 to 2.
    const int x = draws.random(s.width / 2 - 1, 3);
    const int y = draws.random(s.height / 2 - 1, 3);
    // On a very small board the draw can miss; the bird then keeps its old cell, but both draws
    // have been used.
    if (x < 0 || x >= s.width || y < 0 || y >= s.height) {
        return;
    }
    s.bird = s.cellOf({x, y});
}

void startGame(GameState& s, int width, int height, Draws& draws) {
    s = GameState::empty(width, height);
    s.color = drawColor(draws);
    placeBird(s, draws);
}

Restart restartGame(GameState& s, const Dice& dice) {
    Restart r;
    s.color = drawColor(dice.draws);
    r.variants.reserve(at(s.cellCount()));
    for (int cell = 0; cell < s.cellCount(); ++cell) {
        s.colors[at(cell)] = ETileColorType_BLANK;
        r.variants.push_back(drawVariant(dice.draws));
        s.barriers[at(cell)] = 0;
        s.diamonds[at(cell)] = 0;
    }
    s.steps.clear();
    s.barrierOrder.clear();
    s.diamondCount = 0;
    s.placedBarriers = 0;
    s.back = -1;
    s.left = -1;
    placeBird(s, dice.draws);
    s.score = 0;
    // Zero points still run the barrier rule, as scoreSinceBarrier may already have reached its
    // threshold. The bird is placed first so that its new cell is ruled out.
    r.placed = addScore(s, 0, dice);
    s.energy = 0;
    s.ended = false;
    return r;
}

bool collectDiamond(GameState& s, int cell) {
    if (!s.isCell(cell) || s.diamonds[at(cell)] == 0) {
        return false;
    }
    s.diamonds[at(cell)] = 0;
    s.diamondCount = std::max(s.diamondCount - 1, 0);
    return true;
}

void recordStep(GameState& s) {
    if (!s.isCell(s.left)) {
        return;
    }
    if (static_cast<int>(s.steps.size()) >= kMaxSteps) {
        s.steps.erase(s.steps.begin());
    }
    s.steps.push_back(s.left);
}

Landing move(GameState& s, int cell, const Dice& dice, bool* collectedDiamond) {
    const bool diamond = collectDiamond(s, cell);
    if (collectedDiamond != nullptr) {
        *collectedDiamond = diamond;
    }
    // Must come before land, which overwrites the bird's cell; otherwise the footprint would be
    // the new cell.
    s.left = s.bird;
    recordStep(s);
    return land(s, cell, dice);
}

Landing land(GameState& s, int cell, const Dice& dice) {
    Landing r;
    r.cell = cell;
    if (!s.isCell(cell)) {
        return r;
    }
    s.bird = cell;
    s.colors[at(cell)] = s.color;
    r.painted = s.color;
    r.group = groupAt(s, cell);
    const int size = static_cast<int>(r.group.size());
    if (size >= kMinGroup) {
        r.eliminated = true;
        for (int g : r.group) {
            s.colors[at(g)] = ETileColorType_BLANK;
            r.variants.push_back(drawVariant(dice.draws));
        }
        r.comboBefore = s.combo;
        ++s.combo;
        // The combo already includes this landing: a third elimination in a row with a group of 4
        // scores 3 * 4 = 12.
        r.points = s.combo * size;
        // The group is blank by now, so its cells other than the bird's can take the new barrier.
        // Wear follows, so a barrier placed beside the group is hit in this same landing.
        r.placed = addScore(s, r.points, dice);
        ++s.eliminateCount;
        r.wear = wearBarriers(s, r.group);
    } else {
        s.combo = 0;
    }
    s.ended = false;
    s.color = drawColor(dice.draws);
    // Every second elimination earns one energy, capped at kMaxEnergy. The two need not be in a
    // row, because a landing without a group resets only the combo.
    if (s.eliminateCount >= 2) {
        s.energy = s.energy < kMaxEnergy - 1 ? s.energy + 1 : kMaxEnergy;
        s.eliminateCount = 0;
        r.energyEarned = true;
    }
    // Tested last, since cleared cells and broken barriers may have opened a way out.
    if (isBoxedIn(s, cell)) {
        s.ended = true;
        r.gameOver = true;
    }
    return r;
}

BarrierPlacement addScore(GameState& s, int points, const Dice& dice) {
    s.score += points;
    s.scoreSinceBarrier += points;
    if (!dice.barrierRules) {
        return {};
    }
    const std::optional<BarrierRule> rule = dice.barrierRules(s.score);
    // The rule is looked up by the new total, while the distance is measured from the last
    // placement.
    if (!rule || s.scoreSinceBarrier < rule->everyScore) {
        return {};
    }
    // A failed chance leaves scoreSinceBarrier as it is, so the next call draws again without
    // waiting for another full interval.
    if (!drawBarrierChance(dice.draws, rule->percent)) {
        return {};
    }
    return placeBarrier(s, dice.draws);
}

BarrierPlacement placeBarrier(GameState& s, Draws& draws) {
    BarrierPlacement p;
    p.tried = true;
    // Gives 0 to cellCount - 1. On an empty board random returns its minimum, so cell is 0 and the
    // placement test rejects it.
    const int cell = draws.random(1, s.cellCount()) - 1;
    if (!isFreeForPlacement(s, cell)) {
        // No barrier this time; the next score change tries again.
        return p;
    }
    p.cell = cell;
    // An existing barrier keeps its remaining hits and its place in the order, yet still counts as
    // a placement for the score interval below.
    if (std::find(s.barrierOrder.begin(), s.barrierOrder.end(), cell) != s.barrierOrder.end()) {
        p.count = s.barriers[at(cell)];
    } else {
        p.isNew = true;
        // Yields 2 to 5 hits, as the second argument is a count.
        p.count = draws.random(2, 4);
        putBarrier(s, cell, p.count);
    }
    s.scoreSinceBarrier = 0;
    return p;
}

void putBarrier(GameState& s, int cell, int count) {
    if (!s.isCell(cell)) {
        return;
    }
    s.barriers[at(cell)] = count;
    // Appended without a search for an earlier entry; placeBarrier makes sure that the cell is not
    // listed yet.
    s.barrierOrder.push_back(cell);
    ++s.placedBarriers;
}

BarrierWear wearBarriers(GameState& s, const std::vector<int>& group) {
    BarrierWear wear;
    // Each barrier once, in placement order, whatever breaks during the pass.
    const std::vector<int> barriers = s.barrierOrder;
    for (int cell : barriers) {
        const int count = s.barriers[at(cell)];
        if (count <= 0) {
            wear.worn.push_back(cell);
            continue;
        }
        int hits = 0;
        for (int n : neighbours(s, cell)) {
            hits += static_cast<int>(std::count(group.begin(), group.end(), n));
        }
        // Each neighbouring group cell is one hit: a barrier of 3 touching two of them is left
        // with 1, and one of 2 touching three breaks at 0.
        const int left = hits > count ? 0 : count - hits;
        s.barriers[at(cell)] = left;
        if (left == 0) {
            wear.broken.push_back(cell);
            std::erase(s.barrierOrder, cell);
        } else {
            wear.worn.push_back(cell);
        }
    }
    return wear;
}

int dropDiamond(GameState& s, Draws& draws) {
    // The chance is drawn first, even when the board already holds its limit of diamonds, so the
    // stream advances either way. One of two values passes.
    if (draws.random(0, 2) == 0 || s.diamondCount > kMaxDiamonds - 1) {
        return -1;
    }
    const int cell = draws.random(1, s.cellCount()) - 1;
    // A blank cell under a barrier may take one; the bird's own and painted cells may not.
    if (!isFreeForPlacement(s, cell)) {
        return -1;
    }
    s.diamonds[at(cell)] = 1;
    ++s.diamondCount;
    return cell;
}

StepBack stepBack(GameState& s, const Dice& dice) {
    StepBack r;
    if (s.ended || s.energy < 1 || s.steps.empty()) {
        return r;
    }
    r.stepped = true;
    r.from = s.bird;
    s.back = s.steps.back();
    s.steps.pop_back();
    s.energy = std::max(s.energy - 1, 0);
    s.bird = s.back;
    r.to = s.back;
    // With 2 energy and three footprints, the first step leaves 1 and the walk goes on; the second
    // leaves 0 and falls through to the landing.
    if (s.energy >= 1 && !s.steps.empty()) {
        return r;
    }
    // Out of energy or footprints: land where the walk ended without waiting for the release.
    s.back = -1;
    r.landing = landAgain(s, dice);
    return r;
}

Landing landAgain(GameState& s, const Dice& dice) {
    // The bird has not moved, so no footprint is recorded and left is its own cell.
    s.left = s.bird;
    return land(s, s.bird, dice);
}

Continuation continueGame(GameState& s, const Dice& dice) {
    Continuation r;
    // Newest first, so the bird ends on the oldest footprint. The cell it was boxed in on is not a
    // footprint of this walk and keeps its colour.
    for (auto it = s.steps.rbegin(); it != s.steps.rend(); ++it) {
        const int cell = *it;
        s.colors[at(cell)] = ETileColorType_BLANK;
        r.walked.push_back(cell);
        r.variants.push_back(drawVariant(dice.draws));
        s.energy = std::max(s.energy - 1, 0);
        s.bird = cell;
    }
    s.steps.clear();
    s.back = -1;
    s.ended = false;
    // Lands only after the footprints are blank, so they cannot join the new group. With no
    // footprints the bird lands again where it stands.
    r.landing = landAgain(s, dice);
    return r;
}

}  // namespace rules
