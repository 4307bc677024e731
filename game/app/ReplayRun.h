#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "automation/Replay.h"

class Console;
struct Options;
namespace perch {
class Label;
class SdlEventPump;
}  // namespace perch

// `--record FILE` and `--replay FILE` for the program: what a run records, and the player that
// takes a replay back through the same frames.
namespace ReplayRun {

// Before anything starts: a replay's header becomes the run's options (seed, clock, size,
// language, safe area, effects; a fresh folder for its saves). "" or what is wrong (exit 2).
std::string prepare(Options& options, replay::Replay& loaded);
// What a recording starts with: the seed chosen (the time when none was given) and the wall
// clock pinned, so that both are in the file. Before the launch.
void pinRecordedRun(Options& options);
// After the launch, with the console that reads the state: records this run to `path`.
bool startRecording(const std::string& path, const Options& options, Console& console,
                    bool headless, std::string& why);
// Where a monkey run without --record keeps its replay (removed when the run passes).
std::string monkeyReplayPath(uint32_t seed);
// The folder prepare() made for a replay's saves, removed at the end of the run.
void cleanUp();

// Plays a replay back over the running game.
class Player {
public:
    struct Hooks {
        // One frame of game time (updates only; the player draws).
        std::function<void()> update;
        std::function<void(int, int)> resize;
        std::function<bool()> relaunch;
    };
    Player(replay::Replay replay, std::string path, Console& console, Hooks hooks);
    ~Player();

    // The player of the running replay, or null.
    static Player* current();

    // As fast as it goes; prints the final state on `out`, a verdict on `err` when it parted.
    // 0 when the run ended as recorded.
    int runHeadless(std::ostream& out, std::ostream& err);
    // In a window at real speed: Space pauses, Right or + is faster, Left or - slower.
    int runWindowed(perch::SdlEventPump& pump, std::ostream& out, std::ostream& err);
    // The browser's frame: `seconds` of real time passed.
    void webFrame(double seconds);
    // The console's `replay` command.
    std::string command(const std::vector<std::string>& args, std::ostream& out);

    // A key pressed at the window (SDL key code): the controls.
    void key(int sym);

    bool finished() const { return finished_; }
    // "" while it matches; else where it parted.
    const std::string& parted() const { return parted_; }

private:
    // Applies what is due and moves one frame on; false when the replay is over.
    bool step();
    void apply(const replay::Event& e);
    // Lets only the inputs the player injects reach the game (again after a relaunch).
    void filterInput();
    void finish(std::ostream& out, std::ostream& err);
    // The end of a replay stopped before its end (a closed window, a stop signal).
    void stopped(std::ostream& out, std::ostream& err);
    uint64_t frameNow() const;
    std::string comparableState();
    void drawOverlay();
    std::string statusJson() const;

    replay::Replay replay_;
    std::string path_;
    Console& console_;
    Hooks hooks_;
    size_t next_ = 0;
    uint64_t base_ = 0;
    size_t inputs_ = 0;  // inputs applied so far
    size_t inputCount_ = 0;
    bool injecting_ = false;
    bool finished_ = false;
    bool matched_ = false;
    std::string parted_;
    std::string lastNote_;
    std::string lastMatched_;
    // Real-time play.
    bool paused_ = false;
    int speedIndex_ = 2;  // 1x
    bool quit_ = false;
    double owed_ = 0;
    std::shared_ptr<perch::Label> overlay_;
    std::string overlayText_;
    int status_ = 0;
};

}  // namespace ReplayRun
