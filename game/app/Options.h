#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The `bramble` program's command line.
struct Options {
    std::optional<int> width;  // --size WxH, window pixels
    std::optional<int> height;
    std::string dataDir;  // --data-dir
    std::string content;  // --content: a folder or zip archive holding res/ and res_cn/
    std::string lang;     // --lang en|zh ("" = from the environment)
    std::optional<uint32_t> seed;
    // --clock T: the wall clock (sign-in, gift) reads T seconds since the epoch and stands still
    // but for the console's `clock` command.
    std::optional<int64_t> clock;
    // --safe-area N: design points the HUD rows keep clear of the top and bottom edges.
    std::optional<int> safeArea;
    bool mute = false;
    bool headless = false;
    bool noEffects = false;  // --no-effects: the board without its move feedback
    std::string script;      // --script FILE, "-" = standard input
    std::optional<int> autoplay;
    std::string botLevel;       // --bot-level greedy|careful|expert ("" = not given)
    std::optional<int> monkey;  // --monkey SECONDS of game time
    std::string monkeyLog;      // --monkey-log FILE: the monkey's commands, replayable
    std::string record;         // --record FILE: a replay of this run, written as it goes
    std::string replay;         // --replay FILE: plays a replay back
    std::string screenshot;
    std::string viewLayout;         // --view-layout FILE: show one layout file on its own
    std::string renderer = "auto";  // --renderer auto|gpu|software (a window's renderer)
    bool help = false;

    // The bot and the monkey always play headless.
    bool runsHeadless() const { return headless || autoplay.has_value() || monkey.has_value(); }
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the command line was good
};

OptionsResult parseOptions(int argc, const char* const* argv);
const char* usageText();
