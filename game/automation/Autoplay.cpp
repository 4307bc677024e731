/*
 * Plays whole games through the real interface and writes one JSON line per game, then a summary
 * line. run() gets to a board, then alternates playGame() and restart(). Inside a game, each pass
 * looks up the dialog and the board again, asks choose() for a cell, taps it and reads the outcome
 * back from the form. Waits and game lengths are counted in host frames, not wall time; the rates
 * in the summary use the wall clock. A failing step stores its message through fail() and returns
 * false up to run(), which reports it and returns 1.
 */
#include "automation/Autoplay.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "automation/PlayAutomation.h"
#include "board/TzTmxMap.h"
#include "board/TzTmxTile.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/StopSignal.h"
#include "engine/ui/Widget.h"
#include "play/GameOverForm.h"
#include "play/PlayForm.h"
#include "rules/Rules.h"
#include "util/GTools.h"
#include "util/GameRandom.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// How long the bot waits for the game to answer before it gives up.
constexpr double kSceneWait = 10.0;
constexpr double kDialogWait = 5.0;
// A game that goes on this long is a bot that is not playing.
constexpr int kMaxMovesPerGame = 100000;

// Gives "" when no scene is running, so callers can compare or print the name without a null
// check.
std::string runningSceneName() {
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    return scene != nullptr ? scene->getName() : "";
}

// A board the player can tap: its scene runs and no game-over dialog lies over it.
PlayForm* playableBoard() {
    PlayForm* play = runningPlayForm();
    return play != nullptr && play->getMap() != nullptr && runningGameOver() == nullptr ? play
                                                                                        : nullptr;
}

// Keeps two decimals: 12.3456 becomes 12.35.
double rounded(double v) {
    return std::round(v * 100.0) / 100.0;
}

void intArray(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* key,
              const std::vector<int>& values) {
    w.Key(key);
    w.StartArray();
    for (int v : values) {
        w.Int(v);
    }
    w.EndArray();
}

// With a level, the line goes on with what a balance report needs.
std::string gameLine(const AutoplayGame& g, const char* level) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("game");
    w.Int(g.game);
    w.Key("score");
    w.Int(g.score);
    w.Key("moves");
    w.Int(g.moves);
    w.Key("eliminations");
    w.Int(g.eliminations);
    w.Key("best_combo");
    w.Int(g.bestCombo);
    w.Key("barriers_placed");
    w.Int(g.barriersPlaced);
    w.Key("diamonds_collected");
    w.Int(g.diamondsCollected);
    // A null level ends the object after the diamonds, which gives the short form of the line.
    if (level != nullptr) {
        w.Key("level");
        w.String(level);
        w.Key("seconds");
        w.Double(rounded(g.seconds));
        w.Key("steps_back");
        w.Int(g.stepsBack);
        w.Key("energy_end");
        w.Int(g.energyEnd);
        w.Key("end");
        w.String(g.boxedByBarrier ? "barrier" : "tiles");
        intArray(w, "combos", g.combos);
        intArray(w, "barriers_placed_at", g.barriersPlacedAt);
        intArray(w, "barriers_broken_at", g.barriersBrokenAt);
    }
    w.EndObject();
    return buf.GetString();
}

// The cells that carry a barrier.
std::vector<int> barrierCells(const rules::GameState& s) {
    std::vector<int> cells;
    for (int c = 0; c < s.cellCount(); ++c) {
        if (s.barriers[static_cast<size_t>(c)] > 0) {
            cells.push_back(c);
        }
    }
    return cells;
}

}  // namespace

Autoplay::Autoplay(ConsoleHost& host, uint32_t seed)
    : host_(host), console_(host_, quiet_), rng_(seed) {}

Autoplay::Autoplay(ConsoleHost& host, uint32_t seed, BotLevel level, bool detailed)
    : host_(host), console_(host_, quiet_), rng_(seed), level_(level), detailed_(detailed) {}

// Returns false so that a failing step can store its reason and leave in one statement.
bool Autoplay::fail(const std::string& why) {
    error_ = why;
    return false;
}

// The condition is tested before any frame runs, so one that already holds costs no game time. Ten
// seconds at 60 frames a second make a limit of 600. False means either that the time ran out or
// that the stage ended; callers word their own error.
template <typename Condition>
bool Autoplay::waitFor(double seconds, Condition condition) {
    const int limit = static_cast<int>(std::ceil(seconds / kFrameSeconds));
    for (int i = 0; i <= limit; ++i) {
        if (condition()) {
            return true;
        }
        if (perch::Stage::current().hasEnded()) {
            return false;
        }
        host_.frame();
    }
    return false;
}

bool Autoplay::reachBoard() {
    if (playableBoard() != nullptr) {
        return true;
    }
    // The logo gives way to the home screen by itself.
    if (!waitFor(kSceneWait, [] {
            return runningSceneName() == "home" && Console::findTopmost("Panel_Start") != nullptr;
        })) {
        return fail("no home screen with a start button (scene '" + runningSceneName() + "')");
    }
    // No frame has run since the wait saw the button, so this second lookup still finds it.
    console_.tapAt(Console::centreOf(Console::findTopmost("Panel_Start")));
    if (!waitFor(kSceneWait, [] { return playableBoard() != nullptr; })) {
        return fail("the start button led to no board (scene '" + runningSceneName() + "')");
    }
    return true;
}

// Tile tags count from 1 and rule cells from 0: tag 1 is cell 0.
int Autoplay::groupIfLanded(const PlayForm& play, const TzTmxTile& target) {
    return rules::groupIfLanded(play.getState(), target.getTileTag() - 1);
}

// Picks at random among the legal tiles whose landing forms the largest group. The bar starts one
// below kMinGroup, so smaller groups never enter best. If kMinGroup were 3, groups of 1, 2, 4 and
// 4 would go like this: 1 is passed over, 2 enters, the first 4 clears it, the second 4 joins, and
// the draw is between the two 4s. When best stays empty, all legal tiles are in the draw.
TzTmxTile* Autoplay::chooseMove(const PlayForm& play) {
    const TzTmxMap* map = play.getMap();
    std::vector<TzTmxTile*> legal;
    std::vector<TzTmxTile*> best;
    int bestGroup = rules::kMinGroup - 1;
    for (int cell : rules::legalMoves(play.getState())) {
        TzTmxTile* tile = map->getTmxTileByTag(tagOfCell(cell));
        if (tile == nullptr) {
            continue;
        }
        legal.push_back(tile);
        const int group = groupIfLanded(play, *tile);
        if (group > bestGroup) {
            bestGroup = group;
            best.clear();
        }
        if (group == bestGroup) {
            best.push_back(tile);
        }
    }
    const std::vector<TzTmxTile*>& pool = best.empty() ? legal : best;
    // No legal move at all; the draw below needs a pool of at least one.
    if (pool.empty()) {
        return nullptr;
    }
    return pool[portable::below(rng_, static_cast<uint32_t>(pool.size()))];
}

// Greedy draws from the seeded generator, so its moves depend on the seed. The other levels are
// given just the state and the level and leave rng_ untouched. A cell of -1 stands for no move.
BotChoice Autoplay::choose(const PlayForm& play) {
    BotChoice c;
    if (level_ == BotLevel::Greedy) {
        const TzTmxTile* tile = chooseMove(play);
        c.cell = tile != nullptr ? tile->getTileTag() - 1 : -1;
        return c;
    }
    return chooseCarefully(play.getState(), level_);
}

// Succeeds only if the count of footprints went down: 5 before and 4 after is a step, 5 and 5 is
// not. On false, playGame() goes on with the cell of the same choice.
bool Autoplay::holdForStepBack(PlayForm& play) {
    const size_t footprints = play.getState().steps.size();
    // A second past the step timer's first tick: one step, then the release lands the bird.
    // (The landing may earn the energy back, so the footprints tell whether it stepped.)
    if (!console_.execute("hold Btn_Engry 1.2") || play.getState().steps.size() >= footprints) {
        return false;
    }
    // The button rests a second before it takes the next hold.
    console_.advance(1.0);
    return true;
}

// Follows a chain of combos across landings. `run` holds the latest combo value and is stored once
// a landing brings the combo to 0: values 1, 2, 3, 0 store a single 3. A chain still open at the
// end of the game is stored by playGame().
void Autoplay::noteMove(const PlayForm& play, const std::vector<int>& barriersBefore,
                        AutoplayGame& result, int& run) {
    const rules::GameState& s = play.getState();
    if (s.combo > 0) {
        run = s.combo;
    } else if (run > 0) {
        result.combos.push_back(run);
        run = 0;
    }
    // Only cells that had a barrier before the landing are checked. Two broken by one landing
    // store the same score twice.
    for (int cell : barriersBefore) {
        if (s.barriers[static_cast<size_t>(cell)] == 0) {
            result.barriersBrokenAt.push_back(s.score);
        }
    }
}

bool Autoplay::playGame(AutoplayGame& result) {
    // At least 2, because the tap alone uses two frames.
    const int moveFrames = std::max(2, static_cast<int>(std::lround(kMoveSeconds * 60.0)));
    const uint64_t startFrame = host_.frames;
    int run = 0;
    while (true) {
        if (perch::Stage::current().hasEnded()) {
            return fail("the program ended during a game");
        }
        // Has to come before the board check: playableBoard() is null while this dialog is up, and
        // that would count as a failure.
        if (GameOverForm* dialog = runningGameOver()) {
            result.score = dialog->getScore();
            if (run > 0) {
                result.combos.push_back(run);
            }
            result.seconds = static_cast<double>(host_.frames - startFrame) * kFrameSeconds;
            if (const PlayForm* play = runningPlayForm()) {
                const rules::GameState& s = play->getState();
                result.energyEnd = s.energy;
                // One barrier among the bird's neighbours is enough to report the end as
                // "barrier".
                for (int n : rules::neighbours(s, s.bird)) {
                    result.boxedByBarrier =
                        result.boxedByBarrier || s.barriers[static_cast<size_t>(n)] > 0;
                }
            }
            return true;
        }
        PlayForm* play = playableBoard();
        if (play == nullptr) {
            return fail("the board went away during a game (scene '" + runningSceneName() + "')");
        }
        const BotChoice choice = choose(*play);
        if (choice.stepBack) {
            const std::vector<int> barriersBefore = barrierCells(play->getState());
            const int placedBefore = play->getPlacedBarrierCount();
            if (holdForStepBack(*play)) {
                // Not a move, but a landing: it scores and wears barriers as one.
                ++result.stepsBack;
                if (play->getComboCount() > 0) {
                    ++result.eliminations;
                    result.bestCombo = std::max(result.bestCombo, play->getComboCount());
                }
                result.barriersPlaced += play->getPlacedBarrierCount() - placedBefore;
                noteMove(*play, barriersBefore, result, run);
                for (int i = play->getPlacedBarrierCount() - placedBefore; i > 0; --i) {
                    result.barriersPlacedAt.push_back(play->getState().score);
                }
                continue;
            }
        }
        TzTmxTile* target =
            choice.cell >= 0 ? play->getMap()->getTmxTileByTag(choice.cell + 1) : nullptr;
        if (target == nullptr) {
            // Boxed in: the game-over dialog is on its way.
            if (!waitFor(kDialogWait, [] { return runningGameOver() != nullptr; })) {
                return fail("the bird is boxed in but no game-over dialog opened");
            }
            // The next pass finds the dialog and closes the game's result.
            continue;
        }
        // Counts taps only; steps back do not add to moves.
        if (result.moves >= kMaxMovesPerGame) {
            return fail("a game of more than " + std::to_string(kMaxMovesPerGame) + " moves");
        }
        // The diamond and the barrier figures are taken before the tap, since the landing changes
        // the board they describe.
        const bool diamond = target->getHasDiamond();
        const int placedBefore = play->getPlacedBarrierCount();
        const std::vector<int> barriersBefore =
            detailed_ ? barrierCells(play->getState()) : std::vector<int>();
        console_.tapAt(Console::centreOf(target));
        // The bird's index counts from 0 and the tag from 1, so a bird at index 11 has reached tag
        // 12.
        if (play->getBirdIndex() + 1 != target->getTileTag()) {
            return fail("the board refused the tap on a free tile next to the bird");
        }
        ++result.moves;
        if (play->getComboCount() > 0) {
            ++result.eliminations;
            result.bestCombo = std::max(result.bestCombo, play->getComboCount());
        }
        result.diamondsCollected += diamond ? 1 : 0;
        result.barriersPlaced += play->getPlacedBarrierCount() - placedBefore;
        if (detailed_) {
            noteMove(*play, barriersBefore, result, run);
            // One entry per new barrier: two placed at a score of 340 add 340 twice.
            for (int i = play->getPlacedBarrierCount() - placedBefore; i > 0; --i) {
                result.barriersPlacedAt.push_back(play->getScore());
            }
        }
        // The tap took two frames; the rest of the move is thinking time.
        for (int i = 2; i < moveFrames && !perch::Stage::current().hasEnded(); ++i) {
            host_.frame();
        }
    }
}

bool Autoplay::restart() {
    if (!waitFor(kDialogWait, [] { return Console::findTopmost("Btn_Restart") != nullptr; })) {
        return fail("no restart button on the game-over dialog");
    }
    console_.tapAt(Console::centreOf(Console::findTopmost("Btn_Restart")));
    if (!waitFor(kDialogWait, [] { return playableBoard() != nullptr; })) {
        return fail("restart led to no fresh board");
    }
    // Confirms that the board now in play is a new game and not the finished one.
    if (playableBoard()->getScore() != 0) {
        return fail("the restarted game does not start from 0");
    }
    return true;
}

int Autoplay::run(int games, std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    const uint64_t framesBefore = host_.frames;
    long long totalScore = 0;
    int maxScore = 0;
    long long totalMoves = 0;
    // A stop signal cuts the run short: the caller says so, not the bot.
    const auto stopped = [] { return perch::StopSignal::requested(); };
    if (!reachBoard()) {
        if (!stopped()) {
            err << "bramble: autoplay: " << error_ << '\n';
        }
        return 1;
    }
    for (int n = 1; n <= games; ++n) {
        AutoplayGame game;
        game.game = n;
        // No restart follows the last game, so three games restart twice and the last dialog stays
        // open. The restart comes before the output, so a game's line appears only once the next
        // board is up.
        if (!playGame(game) || (n < games && !restart())) {
            if (!stopped()) {
                err << "bramble: autoplay: game " << n << ": " << error_ << '\n';
            }
            return 1;
        }
        out << gameLine(game, detailed_ ? botLevelName(level_) : nullptr) << '\n';
        // Flushed for each game so that a reader of the stream sees results while the run goes on.
        out.flush();
        totalScore += game.score;
        maxScore = n == 1 ? game.score : std::max(maxScore, game.score);
        totalMoves += game.moves;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A factor for both rates: 2 seconds of wall time give 0.5, so 300 moves become 150 per
    // second. A zero duration gives rates of 0 rather than a division by zero.
    const double perSecond = wall > 0 ? 1.0 / wall : 0.0;

    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("games");
    w.Int(games);
    if (detailed_) {
        w.Key("level");
        w.String(botLevelName(level_));
    }
    w.Key("mean_score");
    // Relies on games being at least 1.
    w.Double(rounded(static_cast<double>(totalScore) / games));
    w.Key("max_score");
    w.Int(maxScore);
    w.Key("moves_per_second");
    w.Double(rounded(static_cast<double>(totalMoves) * perSecond));
    w.Key("frames_per_second");
    w.Double(rounded(static_cast<double>(host_.frames - framesBefore) * perSecond));
    w.EndObject();
    out << buf.GetString() << '\n';
    out.flush();
    return 0;
}

// Without a seed the clock supplies one, so runs differ. Giving a level also turns on the detailed
// lines: an explicit Greedy plays like the default but reports more.
int runAutoplay(ConsoleHost& host, int games, std::optional<uint32_t> seed, std::ostream& out,
                std::ostream& err, std::optional<BotLevel> level) {
    const auto botSeed =
        seed ? *seed : static_cast<uint32_t>(GTools::getInstance()->currentMachineTime());
    Autoplay bot(host, botSeed, level.value_or(BotLevel::Greedy), level.has_value());
    return bot.run(games, out, err);
}
