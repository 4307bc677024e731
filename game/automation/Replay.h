#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/events/EventDispatcher.h"

// A replay: what a run started from and every input it took, each with the frame it came in,
// then the state the run ended in. docs/replay.md describes the file.
namespace replay {

constexpr int kVersion = 1;

// The state fields a replay compares: all but what depends on the machine (window pixels,
// renderer) and what reading empties (effects heard, links opened).
const std::vector<std::string>& volatileFields();

struct Header {
    uint32_t seed = 0;
    int64_t clock = 0;
    bool clockFollows = false;  // the wall clock moves on with game time (a window's run)
    int frameWidth = 640;       // pixels
    int frameHeight = 960;
    float designWidth = 640;
    float designHeight = 960;
    std::string lang = "en";
    int safeArea = 40;
    bool effects = true;
    bool teaching = false;                                   // the first game's move marks
    std::vector<std::pair<std::string, std::string>> saved;  // key, value as `save` takes it
};

struct Event {
    enum class Kind { Input, Command, Resize, Relaunch, Note };
    Kind kind = Kind::Input;
    uint64_t frame = 0;
    perch::QueuedInput input;
    std::string text;  // a command's or a note's line
    int width = 0;     // a resize
    int height = 0;
    std::optional<uint32_t> digest;  // the state as the input came (inputs only)
    int line = 0;                    // in the file, for messages
};

struct Replay {
    Header header;
    std::vector<Event> events;
    std::optional<uint64_t> endFrame;
    std::string endState;  // the comparable state JSON the run ended with
};

// Limits on a file from outside: beyond them it is refused, never read into memory.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr size_t kMaxEvents = 1'000'000;
// A window a replay may ask for: 8192 pixels a side and 32 million pixels (128 MiB of picture).
constexpr int kMaxSide = 8192;
constexpr long long kMaxPixels = 8192LL * 4096;
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxStateLine = 1u << 20;

// Reads a replay; "" on success, else what is wrong and on which line.
std::string parse(std::istream& in, Replay& out);
std::string load(const std::string& path, Replay& out);

// One line of the file for an event (without the newline), as parse reads it back.
std::string formatEvent(const Event& e);
// FNV-1a of the text: the digest of a state.
uint32_t digestOf(const std::string& text);
// The commands a replay runs again: those that change the game other than through input.
bool isReplayedCommand(const std::string& line);

// Writes the replay of this run as it goes; each line reaches the file at once, so a crash
// leaves everything up to it behind.
class Recorder {
public:
    // The recorder of this run, or null when the run is not recorded.
    static Recorder* active();
    // Starts recording to `path` after the launch; false with a reason when it cannot.
    static bool start(const std::string& path, const Header& header,
                      std::function<std::string()> comparableState, std::string& why);
    // Writes the final state and stops.
    static void finish();
    // Stops without a final state (a run that goes on elsewhere, tests).
    static void stop();

    const std::string& path() const { return path_; }
    // Frames since the first launch: the stage's count plus those of launches before.
    uint64_t frame() const;

    void noteInput(const perch::QueuedInput& input);
    void noteLine(const std::string& line, bool done, bool ok);
    void noteResize(int width, int height);
    // Before the game is started again after a quit.
    void noteRelaunch();
    // Before each frame of a window's run: the clock follows game time.
    void beforeFrame();

private:
    Recorder() = default;
    void write(const Event& e);

    std::ofstream out_;
    std::string path_;
    std::function<std::string()> state_;
    Header header_;
    uint64_t base_ = 0;
    bool writing_ = true;
};

// The wall clock a run that follows game time shows at a frame.
int64_t followedClock(const Header& header, uint64_t frame);

}  // namespace replay
