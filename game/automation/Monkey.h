#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "automation/Console.h"

// `bramble --monkey SECONDS [--seed S]`: random real input across every screen for SECONDS of
// game time. Each event is one automation-console command (taps anywhere, on widgets and on the
// bird's neighbours, drags, holds of the energy button, back keys, waits, clock jumps, the
// rewarded video on and off), so a report names a command a person can replay. After every
// event the game's invariants are checked; the first violation stops the run with a report.
class Monkey {
public:
    // Where the wall clock starts when the run does not name one (--clock): 1 January 2026.
    static constexpr int64_t kDefaultClock = 1767225600;
    // Real seconds one event may take before the program counts as not answering.
    static constexpr unsigned kAnswerSeconds = 120;

    struct Summary {
        uint64_t events = 0;
        int games = 0;       // game-over dialogs reached
        int relaunches = 0;  // the player confirmed quitting and the game was started again
        double seconds = 0;  // game time
        std::set<std::string> scenes;
        std::set<int> forms;
    };

    // `relaunch` starts the game again after the player has quit it; false when it cannot.
    Monkey(ConsoleHost& host, uint32_t seed, std::function<bool()> relaunch);

    // Runs for `seconds` of game time. 0 with one JSON summary line on `out`; 1 with a JSON
    // report line on `out` (seed, event number, command, what broke) on the first violation.
    int run(double seconds, std::ostream& out);

    // Every command is also written here, one a line: with the same --seed and --clock,
    // `bramble --headless --script` of that file replays the run (up to a relaunch).
    void setLog(std::ostream* log) { log_ = log; }
    // The replay this run leaves behind, named in a report.
    void setReplayPath(std::string path) { replayPath_ = std::move(path); }

    // The next event as a console command; exposed for tests.
    std::string nextCommand();
    // Empty when every invariant holds, else what broke.
    std::string checkInvariants();

    const Summary& summary() const { return summary_; }

private:
    double uniform(double lo, double hi);
    int pick(int n);
    void observe();
    std::string report(const std::string& command, const std::string& broke) const;
    // The run's summary as one JSON line; `outcome` is "done" or "stopped".
    std::string summaryLine(const char* outcome) const;
    void armWatchdog(const std::string& command);

    CountingHost host_;
    std::ostream quiet_{nullptr};
    Console console_;
    uint32_t seed_;
    std::mt19937 rng_;
    std::function<bool()> relaunch_;
    Summary summary_;
    bool gameOverShown_ = false;
    // The last few commands, oldest first, so a report shows how the game got there.
    std::deque<std::string> recent_;
    std::ostream* log_ = nullptr;
    std::string replayPath_;
    // Whole seconds of game time the wall clock has been moved on by.
    int64_t clockMoved_ = 0;
    int64_t clockStart_ = 0;  // the wall clock when the run began (for --clock on a replay)
};

// `bramble --monkey`: the monkey with the given seed over the program's host.
int runMonkey(ConsoleHost& host, double seconds, uint32_t seed, std::function<bool()> relaunch,
              std::ostream& out, std::ostream* log = nullptr, const std::string& replayPath = "");
