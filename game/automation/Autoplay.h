#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "automation/BotLevel.h"
#include "automation/Console.h"

class PlayForm;
class TzTmxTile;

// What one game of the bot came to.
struct AutoplayGame {
    int game = 0;  // 1, 2, ...
    int score = 0;
    int moves = 0;         // accepted moves
    int eliminations = 0;  // landings that eliminated
    int bestCombo = 0;     // longest run of eliminating landings
    int barriersPlaced = 0;
    int diamondsCollected = 0;
    // The figures of a game's line with `--bot-level` (a balance report's raw data).
    double seconds = 0;                 // game time from the first move to the end
    int stepsBack = 0;                  // holds of the energy button that stepped back
    int energyEnd = 0;                  // energy left when the bird was boxed in
    bool boxedByBarrier = false;        // a barrier was among the cells that boxed it in
    std::vector<int> combos;            // the length of each run of eliminating landings
    std::vector<int> barriersPlacedAt;  // the score at each barrier placed
    std::vector<int> barriersBrokenAt;  // the score at each barrier broken
};

// The built-in bot: plays whole games through the real taps of the real game. From launch it
// waits for the home screen and taps its start button; on the board it picks among the bird's
// legal moves, taking the landing that eliminates the largest group and a random one (its own
// generator, seeded once) when none eliminates; at the game-over dialog it taps restart. It
// spends half a second of game time on every move, roughly a quick player's pace, so the
// timers of the game (diamonds every 30 s) meet the moves as they would in play.
class Autoplay {
public:
    // Game time the bot takes per move, the tap's own two frames included.
    static constexpr double kMoveSeconds = 0.5;

    Autoplay(ConsoleHost& host, uint32_t seed);
    // A bot of the level; `detailed` adds the level and the balance figures to every line.
    Autoplay(ConsoleHost& host, uint32_t seed, BotLevel level, bool detailed);

    // Plays the games, printing one JSON line per game and a summary line to `out`; 0 when
    // every game was played, 1 (with a reason on `err`) when the bot got stuck.
    int run(int games, std::ostream& out, std::ostream& err);

    // The steps of a run, for tests. Each returns false with `error()` set when the game does
    // not answer as it should in the time a player would allow.
    // From launch (or the home screen) to a board; nothing to do when a board is showing.
    bool reachBoard();
    // Plays the board's current game until its game-over dialog is open.
    bool playGame(AutoplayGame& result);
    // Taps restart and waits for the fresh game.
    bool restart();

    // The move the bot would make now: a free tile next to the bird, or null when none is.
    TzTmxTile* chooseMove(const PlayForm& play);
    // The same, or (an expert in a trap) a step back.
    BotChoice choose(const PlayForm& play);
    // The size of the group a landing on the (free) tile would make with the carried colour.
    static int groupIfLanded(const PlayForm& play, const TzTmxTile& target);

    const std::string& error() const { return error_; }
    uint64_t frames() const { return host_.frames; }

private:
    // Frames until the condition holds, at most `seconds` of game time.
    template <typename Condition>
    bool waitFor(double seconds, Condition condition);
    bool fail(const std::string& why);
    // Holds the energy button for one step back; false when the game took none.
    bool holdForStepBack(PlayForm& play);
    // The figures of a move that was just made, from the state before it.
    void noteMove(const PlayForm& play, const std::vector<int>& barriersBefore,
                  AutoplayGame& result, int& run);

    CountingHost host_;
    // The console prints nothing the bot would read.
    std::ostream quiet_{nullptr};
    Console console_;
    std::mt19937 rng_;
    BotLevel level_ = BotLevel::Greedy;
    bool detailed_ = false;
    std::string error_;
};

// `bramble --autoplay N [--seed S] [--bot-level L]`: the bot's seed is S, or the time without
// one; with a level, every line also carries the balance figures.
int runAutoplay(ConsoleHost& host, int games, std::optional<uint32_t> seed, std::ostream& out,
                std::ostream& err, std::optional<BotLevel> level = std::nullopt);
