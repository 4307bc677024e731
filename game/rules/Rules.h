#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "rules/Draws.h"
#include "rules/GameState.h"

// The rules of play as pure operations on a GameState. The play screen calls them and draws
// what they report; the bot, the console and the benchmarks call the same ones. Every random
// draw comes from the Draws passed in, in the order the game has always made them, including
// the blank tiles' cosmetic variants, so one seed plays one game.
namespace rules {

inline constexpr int kMinGroup = 3;
inline constexpr int kMaxEnergy = 5;
inline constexpr int kMaxSteps = 5;
inline constexpr int kMaxDiamonds = 5;
// Seconds between two chances of a diamond on the board.
inline constexpr float kDiamondInterval = 30.0f;
// A collected diamond credits this many diamonds or more, up to kMaxDiamondCredit.
inline constexpr int kMinDiamondCredit = 2;
inline constexpr int kMaxDiamondCredit = 9;
inline constexpr int kBlankVariants = 3;
// Boards the game plays: smaller ones leave the bird no middle, larger ones no readable tiles.
inline constexpr int kMinSide = 3;
inline constexpr int kMaxSide = 15;

bool isPlayableSize(int width, int height);

// The configured barrier rule for a score: points between two placements, chance in percent.
struct BarrierRule {
    int everyScore = 0;
    int percent = 0;
};
using BarrierRules = std::function<std::optional<BarrierRule>(int score)>;

// The context every operation that may draw or place a barrier needs.
struct Dice {
    Draws& draws;
    BarrierRules barrierRules;  // empty: no barriers ever
};

// --- draws -----------------------------------------------------------------------------------
// A blank cell's cosmetic variant, 0 to kBlankVariants - 1.
int drawVariant(Draws& draws);
// What a collected diamond credits, kMinDiamondCredit to kMaxDiamondCredit.
int drawDiamondCredit(Draws& draws);
// Whether a barrier rule with that chance in percent places a barrier this time.
bool drawBarrierChance(Draws& draws, int percent);

// --- questions -------------------------------------------------------------------------------
// Blank and without a barrier: the bird may step there.
bool isFree(const GameState& s, int cell);
// The on-board cells above, below, left and right of the cell, in this order.
std::vector<int> neighbours(const GameState& s, int cell);
// A tap there is taken at all (blank, no barrier); the click sounds before the neighbour test.
bool takesTap(const GameState& s, int cell);
// Orthogonally next to the bird.
bool isBesideBird(const GameState& s, int cell);
// A move there is legal now: the game goes on, the cell is free and next to the bird.
bool canMoveTo(const GameState& s, int cell);
// The free cells next to the bird, in neighbour order.
std::vector<int> legalMoves(const GameState& s);
// No free neighbour: the game is over with the bird there.
bool isBoxedIn(const GameState& s, int cell);
// The orthogonally connected group of the cell's colour that holds it (nothing for a blank),
// in flood-fill order: left, right, above, below, depth first.
std::vector<int> groupAt(const GameState& s, int cell);
// The size of the group a landing on the cell would make with the carried colour.
int groupIfLanded(const GameState& s, int cell);
// Where a diamond or barrier may go: blank, no diamond, not the bird's cell.
bool isFreeForPlacement(const GameState& s, int cell);

// --- what happened ---------------------------------------------------------------------------
struct BarrierPlacement {
    bool tried = false;  // the rule and the chance allowed one and a cell was drawn
    int cell = -1;       // -1: none this time
    bool isNew = false;  // false: a barrier already there is only redrawn
    int count = 0;
};

struct BarrierWear {
    std::vector<int> worn;    // barriers redrawn with their new counts (or hidden at 0)
    std::vector<int> broken;  // barriers that broke, in placement order
};

struct Landing {
    int cell = -1;
    ETileColorType painted = ETileColorType_BLANK;  // the colour the bird carried onto it
    std::vector<int> group;                         // the flood fill from the landing cell
    bool eliminated = false;
    std::vector<int> variants;  // blank variant of each group cell, when eliminated
    int comboBefore = 0;        // eliminating landings directly before this one
    int points = 0;
    BarrierPlacement placed;
    BarrierWear wear;
    bool energyEarned = false;
    bool gameOver = false;
};

struct StepBack {
    bool stepped = false;
    int from = -1;
    int to = -1;
    std::optional<Landing> landing;  // out of energy or footprints: the walk lands at once
};

struct Continuation {
    std::vector<int> walked;    // the footprints walked back, newest first
    std::vector<int> variants;  // the blank variant each of them took
    Landing landing;
};

struct Restart {
    std::vector<int> variants;  // every cell's new blank variant, in cell order
    BarrierPlacement placed;
};

// --- operations ------------------------------------------------------------------------------
// A fresh board of the size (its tiles already blank): the carried colour, then the bird on one
// of the cells around the middle. The start cell is not painted.
void startGame(GameState& s, int width, int height, Draws& draws);
// Restart on the same board: colour, every cell blank, the bird anew, score 0 (which may place
// a barrier), energy 0. The combo, eliminateCount and scoreSinceBarrier carry on.
Restart restartGame(GameState& s, const Dice& dice);
// Puts the bird on one of the three cells around the middle in each direction.
void placeBird(GameState& s, Draws& draws);

// The diamond on the cell, if one lies there: gone from the board at once.
bool collectDiamond(GameState& s, int cell);
// Records `left` as the newest footprint; the oldest beyond five is dropped.
void recordStep(GameState& s);
// A whole move: the diamond, the footprint, the landing. The caller has checked canMoveTo.
Landing move(GameState& s, int cell, const Dice& dice, bool* collectedDiamond = nullptr);
// A landing on the cell: paint, flood fill, eliminate and score, wear barriers, new colour,
// energy, end test.
Landing land(GameState& s, int cell, const Dice& dice);
// Adds the points; then a barrier may be placed.
BarrierPlacement addScore(GameState& s, int points, const Dice& dice);
// A barrier on a random placeable cell, if the dice allow.
BarrierPlacement placeBarrier(GameState& s, Draws& draws);
// A barrier of `count` hits on the cell, remembered in placement order.
void putBarrier(GameState& s, int cell, int count);
// Wears down every barrier next to the eliminated group; broken ones are forgotten.
BarrierWear wearBarriers(GameState& s, const std::vector<int>& group);
// The diamond timer's tick: maybe one diamond on a random placeable cell; its cell or -1.
int dropDiamond(GameState& s, Draws& draws);

// One step back along the footprints, paying one energy.
StepBack stepBack(GameState& s, const Dice& dice);
// The bird lands again where it stands (after a hold that stepped back).
Landing landAgain(GameState& s, const Dice& dice);
// Continue after the game ended: back along every footprint at once, blanking them, then land.
Continuation continueGame(GameState& s, const Dice& dice);

}  // namespace rules
