#include "app/Options.h"

#include <string_view>

#include "engine/core/NumberParser.h"

namespace {

bool parseInt(std::string_view s, long long lo, long long hi, long long& out) {
    long long v = 0;
    if (!perch::parseWholeNumber(s, v) || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: bramble [options]\n"
           "  --size WxH        window size in pixels (default: the largest 2:3 window that fits)\n"
           "  --data-dir DIR    where saved settings live (default: $XDG_DATA_HOME/bramble)\n"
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
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto needValue = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                r.error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto flag = [&] {
            if (inlineValue) {
                r.error = arg + " takes no value";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            if (!flag())
                return r;
            o.help = true;
        } else if (arg == "--mute") {
            if (!flag())
                return r;
            o.mute = true;
        } else if (arg == "--headless") {
            if (!flag())
                return r;
            o.headless = true;
        } else if (arg == "--no-effects") {
            if (!flag())
                return r;
            o.noEffects = true;
        } else if (arg == "--size") {
            if (!needValue(v))
                return r;
            auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos ||
                !parseInt(std::string_view(v).substr(0, x), 1, 16384, w) ||
                !parseInt(std::string_view(v).substr(x + 1), 1, 16384, h)) {
                r.error = "--size wants WxH in pixels (1 to 16384 each), got '" + v + "'";
                return r;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (arg == "--data-dir") {
            if (!needValue(v))
                return r;
            if (v.empty()) {
                r.error = "--data-dir wants a folder";
                return r;
            }
            o.dataDir = v;
        } else if (arg == "--lang") {
            if (!needValue(v))
                return r;
            if (v != "en" && v != "zh") {
                r.error = "--lang wants en or zh, got '" + v + "'";
                return r;
            }
            o.lang = v;
        } else if (arg == "--seed") {
            if (!needValue(v))
                return r;
            long long s = 0;
            if (!parseInt(v, 0, 4294967295LL, s)) {
                r.error = "--seed wants a whole number from 0 to 4294967295, got '" + v + "'";
                return r;
            }
            o.seed = static_cast<uint32_t>(s);
        } else if (arg == "--clock") {
            if (!needValue(v))
                return r;
            long long t = 0;
            // Up to the year 5000: far past 2038, far from any overflow.
            if (!parseInt(v, 0, 95'617'584'000LL, t)) {
                r.error =
                    "--clock wants seconds since the epoch from 0 to 95617584000, got '" + v + "'";
                return r;
            }
            o.clock = t;
        } else if (arg == "--safe-area") {
            if (!needValue(v))
                return r;
            long long m = 0;
            if (!parseInt(v, 0, 200, m)) {
                r.error = "--safe-area wants design points from 0 to 200, got '" + v + "'";
                return r;
            }
            o.safeArea = static_cast<int>(m);
        } else if (arg == "--script") {
            if (!needValue(v))
                return r;
            if (v.empty()) {
                r.error = "--script wants a file or -";
                return r;
            }
            o.script = v;
        } else if (arg == "--autoplay") {
            if (!needValue(v))
                return r;
            long long n = 0;
            if (!parseInt(v, 1, 1000000, n)) {
                r.error = "--autoplay wants a number of games from 1 to 1000000, got '" + v + "'";
                return r;
            }
            o.autoplay = static_cast<int>(n);
        } else if (arg == "--bot-level") {
            if (!needValue(v))
                return r;
            o.botLevel = parseBotLevel(v);
            if (!o.botLevel) {
                r.error = std::string("--bot-level wants ") + botLevelNames() + ", got '" + v + "'";
                return r;
            }
        } else if (arg == "--monkey") {
            if (!needValue(v))
                return r;
            long long n = 0;
            if (!parseInt(v, 1, 10000000, n)) {
                r.error = "--monkey wants seconds of game time from 1 to 10000000, got '" + v + "'";
                return r;
            }
            o.monkey = static_cast<int>(n);
        } else if (arg == "--monkey-log") {
            if (!needValue(v))
                return r;
            if (v.empty()) {
                r.error = "--monkey-log wants a file";
                return r;
            }
            o.monkeyLog = v;
        } else if (arg == "--view-layout") {
            if (!needValue(v))
                return r;
            if (v.empty()) {
                r.error = "--view-layout wants a layout file";
                return r;
            }
            o.viewLayout = v;
        } else if (arg == "--renderer") {
            if (!needValue(v))
                return r;
            if (v != "auto" && v != "gpu" && v != "software") {
                r.error = "--renderer wants auto, gpu or software, got '" + v + "'";
                return r;
            }
            o.renderer = v;
        } else if (arg == "--screenshot") {
            if (!needValue(v))
                return r;
            if (v.empty()) {
                r.error = "--screenshot wants a file";
                return r;
            }
            o.screenshot = v;
        } else {
            r.error = "unknown option '" + std::string(argv[i]) + "' (see --help)";
            return r;
        }
    }
    if (o.botLevel && !o.autoplay) {
        r.error = "--bot-level goes with --autoplay";
    }
    return r;
}
