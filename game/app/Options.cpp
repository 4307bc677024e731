/*
 * Turns the command line into an Options value or one error message. parseOptions() walks the
 * arguments with an ArgumentReader and offers each one to the readers in turn: switches, numbers,
 * paths, word choices and the window size. Apart from --size, the options are rows of tables, so a
 * new one of a known kind needs a row and a field, plus its lines in usageText(). A reader that
 * recognises a name returns true even when the value is bad, and `error` then stops the walk.
 */
#include "app/Options.h"

#include <array>
#include <string>
#include <string_view>

#include "engine/core/NumberParser.h"

namespace {

// Both bounds are allowed values. `out` is written on success alone, so a refused number leaves
// the caller's variable as it was.
bool parseInt(std::string_view s, long long lo, long long hi, long long& out) {
    long long v = 0;
    if (!perch::parseWholeNumber(s, v) || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

// The command line one argument at a time: an option's value is the rest of --name=value or
// else the next argument.
class ArgumentReader {
public:
    ArgumentReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    // i_ starts at 0 and is raised before use, so argv[0], the program's own name, is skipped.
    bool next() {
        if (++i_ >= argc_) {
            return false;
        }
        name_ = argv_[i_];
        inline_ = false;
        // Only names that start with "--" are split, and at the first '=': "--script=a=b" gives
        // the name "--script" and the value "a=b", while "-h=1" stays whole and matches no option.
        // "--record=" counts as having an inline value, an empty one.
        if (auto eq = name_.find('='); name_.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue_ = name_.substr(eq + 1);
            name_ = name_.substr(0, eq);
            inline_ = true;
        }
        return true;
    }
    const std::string& name() const { return name_; }
    // Gives the option as typed, with its "=value" part, as long as value() has not moved on to
    // the next argument. parseOptions() asks for it when no reader knew the name, so i_ is still
    // on the option then.
    std::string raw() const { return argv_[i_]; }

    bool value(std::string& out, std::string& error) {
        if (inline_) {
            out = inlineValue_;
            return true;
        }
        // The next argument is taken as the value whatever it looks like, which is what lets
        // "--script -" name standard input.
        if (i_ + 1 >= argc_) {
            error = name_ + " needs a value";
            return false;
        }
        // Moving i_ on keeps next() from reading the value as an option of its own.
        out = argv_[++i_];
        return true;
    }
    bool noValue(std::string& error) const {
        if (inline_) {
            error = name_ + " takes no value";
            return false;
        }
        return true;
    }

private:
    int argc_;
    const char* const* argv_;
    int i_ = 0;
    std::string name_;
    std::string inlineValue_;
    bool inline_ = false;
};

// Each reader below handles one kind of option: false when the argument is not of its kind,
// else true with the option set or `error` saying what is wrong.

struct Switch {
    const char* name;
    // A pointer to member, so that one loop can set whichever flag the matching row names.
    bool Options::*field;
};
constexpr Switch kSwitches[] = {
    {"--help", &Options::help},
    {"-h", &Options::help},
    {"--mute", &Options::mute},
    {"--headless", &Options::headless},
    {"--no-effects", &Options::noEffects},
};

bool readSwitch(ArgumentReader& in, Options& o, std::string& error) {
    for (const Switch& s : kSwitches) {
        if (in.name() == s.name) {
            // "--mute=1" sets the error and leaves the flag alone. The reader still returns true,
            // or the caller would report an unknown option instead.
            if (in.noValue(error)) {
                o.*s.field = true;
            }
            return true;
        }
    }
    return false;
}

// The bounds are inclusive and are checked before `set` runs. `set` is a function and not a
// pointer to member because the target fields differ in type: 32-bit unsigned, 64-bit and plain
// int.
struct Number {
    const char* name;
    long long lo;
    long long hi;
    const char* wants;
    void (*set)(Options&, long long);
};
// Each range fits the type its setter casts to, so no cast loses digits. The seed's upper bound is
// the largest 32-bit unsigned value; 4294967296 is refused instead of wrapping to 0. A wider range
// needs another look at the cast.
const Number kNumbers[] = {
    {"--seed", 0, 4294967295LL, "a whole number",
     [](Options& o, long long v) { o.seed = static_cast<uint32_t>(v); }},
    // Up to the year 5000: far past 2038, far from any overflow.
    {"--clock", 0, 95'617'584'000LL, "seconds since the epoch",
     [](Options& o, long long v) { o.clock = v; }},
    {"--safe-area", 0, 200, "design points",
     [](Options& o, long long v) { o.safeArea = static_cast<int>(v); }},
    {"--autoplay", 1, 1000000, "a number of games",
     [](Options& o, long long v) { o.autoplay = static_cast<int>(v); }},
    {"--monkey", 1, 10000000, "seconds of game time",
     [](Options& o, long long v) { o.monkey = static_cast<int>(v); }},
};

bool readNumber(ArgumentReader& in, Options& o, std::string& error) {
    for (const Number& n : kNumbers) {
        if (in.name() != n.name) {
            continue;
        }
        std::string v;
        long long parsed = 0;
        if (!in.value(v, error)) {
            return true;
        }
        // The message is put together from the row: "--safe-area 300" gives "--safe-area wants
        // design points from 0 to 200, got '300'".
        if (!parseInt(v, n.lo, n.hi, parsed)) {
            error = std::string(n.name) + " wants " + n.wants + " from " + std::to_string(n.lo) +
                    " to " + std::to_string(n.hi) + ", got '" + v + "'";
            return true;
        }
        n.set(o, parsed);
        return true;
    }
    return false;
}

// A file or folder; never empty.
struct Path {
    const char* name;
    std::string Options::*field;
    const char* wants;
};
constexpr Path kPaths[] = {
    {"--data-dir", &Options::dataDir, "a folder"},
    {"--content", &Options::content, "a folder or a zip archive"},
    {"--script", &Options::script, "a file or -"},
    {"--monkey-log", &Options::monkeyLog, "a file"},
    {"--record", &Options::record, "a file"},
    {"--replay", &Options::replay, "a file"},
    {"--view-layout", &Options::viewLayout, "a layout file"},
    {"--screenshot", &Options::screenshot, "a file"},
};

bool readPath(ArgumentReader& in, Options& o, std::string& error) {
    for (const Path& p : kPaths) {
        if (in.name() != p.name) {
            continue;
        }
        std::string v;
        if (!in.value(v, error)) {
            return true;
        }
        // An empty string in these fields means the option was not given, so "--record=" has to be
        // refused here or it would pass as if it had been left out.
        if (v.empty()) {
            error = std::string(p.name) + " wants " + p.wants;
            return true;
        }
        o.*p.field = v;
        return true;
    }
    return false;
}

// One of a few words.
struct Choice {
    const char* name;
    std::string Options::*field;
    std::array<const char*, 3> words;  // unused places null
    const char* wants;
};
// A row with fewer than three words fills up with null, as --lang does. `wants` repeats the words
// for the error message and has to change with them.
constexpr Choice kChoices[] = {
    {"--lang", &Options::lang, {"en", "zh", nullptr}, "en or zh"},
    {"--renderer", &Options::renderer, {"auto", "gpu", "software"}, "auto, gpu or software"},
    {"--bot-level",
     &Options::botLevel,
     {"greedy", "careful", "expert"},
     "greedy, careful or expert"},
};

bool readChoice(ArgumentReader& in, Options& o, std::string& error) {
    for (const Choice& c : kChoices) {
        if (in.name() != c.name) {
            continue;
        }
        std::string v;
        if (!in.value(v, error)) {
            return true;
        }
        for (const char* word : c.words) {
            // The null test comes first because comparing a std::string with a null pointer is
            // undefined. The match is exact, so "EN" is refused where "en" is taken.
            if (word != nullptr && v == word) {
                o.*c.field = v;
                return true;
            }
        }
        error = std::string(c.name) + " wants " + c.wants + ", got '" + v + "'";
        return true;
    }
    return false;
}

// Splits the value at the first 'x': for "640x960" that is position 3, which leaves "640" for the
// width and "960" for the height. "0x960" is refused, as each side starts at 1.
bool readSize(ArgumentReader& in, Options& o, std::string& error) {
    if (in.name() != "--size") {
        return false;
    }
    std::string v;
    if (!in.value(v, error)) {
        return true;
    }
    auto x = v.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !parseInt(std::string_view(v).substr(0, x), 1, 16384, w) ||
        !parseInt(std::string_view(v).substr(x + 1), 1, 16384, h)) {
        error = "--size wants WxH in pixels (1 to 16384 each), got '" + v + "'";
        return true;
    }
    // Set together once both halves have passed, so a width without a height does not occur and
    // testing one of them tells whether --size was given.
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
    return true;
}

}  // namespace

// The names, ranges and defaults are typed out here separately from the tables above. A changed
// bound, such as the 200 of --safe-area, has to be changed here as well.
const char* usageText() {
    return "usage: bramble [options]\n"
           "  --size WxH        window size in pixels (default: the largest 2:3 window that fits)\n"
           "  --data-dir DIR    where saved settings live (default: $XDG_DATA_HOME/bramble)\n"
           "  --content PATH    read the game's content from PATH, a folder or a zip archive\n"
           "                    holding res/ and res_cn/ (default: the res/ beside the program)\n"
           "  --lang en|zh      user-interface language (default: from the locale)\n"
           "  --seed N          seed the game's random numbers with N instead of the time\n"
           "  --clock T         the wall clock (sign-in, gift) reads T seconds since the epoch\n"
           "                    and stands still but for the console's clock command\n"
           "  --safe-area N     keep the HUD rows N design points (0 to 200, default 40) clear\n"
           "                    of the top and bottom edges, where the screen has room\n"
           "  --mute            no music or effects\n"
           "  --no-effects      no move feedback on the board (pops, points, combo banner,\n"
           "                    move marks, score count-up); the game plays exactly the same\n"
           "  --headless        no window: offscreen rendering, silent audio, virtual clock;\n"
           "                    links are noted, never opened\n"
           "  --script FILE|-   run automation console commands from FILE or standard input\n"
           "  --autoplay N      play N games headless with the built-in bot\n"
           "  --bot-level L     how the bot plays: greedy (the default), careful (looks ahead,\n"
           "                    walks to diamonds) or expert (also steps back out of traps);\n"
           "                    each game line then carries the balance figures\n"
           "  --monkey SECONDS  random input on every screen for SECONDS of game time, headless,\n"
           "                    checking the game after every event (--seed S repeats a run)\n"
           "  --monkey-log FILE the monkey's commands, one a line (replay with --headless --seed "
           "S\n"
           "                    --clock T --script FILE)\n"
           "  --record FILE     write a replay of this run as it goes (docs/replay.md)\n"
           "  --replay FILE     play a replay back: with --headless as fast as it goes, printing\n"
           "                    the final state; in a window at real speed (Space pauses, + and -\n"
           "                    change the speed); exit 1 when it parts from the recording\n"
           "  --screenshot FILE write the last frame as PNG (end of script, or after 3 s)\n"
           "  --view-layout FILE  show one layout file (e.g. ui/UI_Home.csb) on its own\n"
           "  --renderer auto|gpu|software  what a window draws with (default auto: the GPU;\n"
           "                    on a machine without one, SDL's software renderer for windows\n"
           "                    up to 1.5 million pixels)\n"
           "  --help            this text\n"
           "\n"
           "keys (window): arrows or WASD hop to that neighbour; hold Space for the energy\n"
           "  step-back; Enter (or Space) presses a dialog's main button; Escape is back;\n"
           "  F11 or Alt+Enter toggles fullscreen. A game controller's d-pad or left stick are\n"
           "  the arrows, A is Space, B is back, Start is Enter.\n";
}

OptionsResult parseOptions(int argc, const char* const* argv) {
    OptionsResult r;
    ArgumentReader in(argc, argv);
    // Stops at the first error, so the message is about the earliest bad argument and the options
    // hold what was read before it. An option given twice keeps its last value: "--seed 1 --seed
    // 2" leaves 2.
    while (r.error.empty() && in.next()) {
        // The first reader that knows the name ends the chain, so an argument and its value are
        // consumed once.
        const bool known = readSwitch(in, r.options, r.error) ||
                           readNumber(in, r.options, r.error) || readPath(in, r.options, r.error) ||
                           readChoice(in, r.options, r.error) || readSize(in, r.options, r.error);
        if (!known) {
            r.error = "unknown option '" + in.raw() + "' (see --help)";
        }
    }
    // Checked after the walk so that the two options may come in either order. An error already
    // found is kept.
    if (r.error.empty() && !r.options.botLevel.empty() && !r.options.autoplay) {
        r.error = "--bot-level goes with --autoplay";
    }
    return r;
}
