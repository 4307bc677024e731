#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/Run.h"
#include "e2e/VirtualDisplay.h"

namespace {

rapidjson::Document parse(const std::string& line) {
    rapidjson::Document d;
    d.Parse(line.c_str());
    EXPECT_FALSE(d.HasParseError()) << line;
    return d;
}

// A fixed wall clock, so two fresh installs save the same gift time.
const std::vector<std::string> kFixed = {"--headless", "--seed",   "7", "--clock",
                                         "1800000000", "--script", "-"};

e2e::RunResult play(const std::string& script, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--data-dir", e2e::tempDir()};
    args.insert(args.end(), kFixed.begin(), kFixed.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::runBramble(args, script);
}

const std::string kToTheBoard = "wait 2.1\ntap Panel_Start\nwait 0.6\nstate\n";

const char* const kWays[] = {"up", "left", "down", "right", "w", "a", "s", "d"};

// A long game played from the keyboard by a fixed sequence of its own: every move, a state;
// now and then a pause long enough for a diamond, a held Space, and Enter, which restarts a game
// that has ended (on the play screen it does nothing).
std::string keyboardGame(int moves) {
    std::string s = kToTheBoard;
    uint32_t x = 12345;
    for (int i = 1; i <= moves; ++i) {
        x = x * 1103515245u + 12345u;
        s += std::string("key ") + kWays[(x >> 16) % 8] + "\nstate\n";
        if (i % 37 == 0) {
            s += "wait 31\nstate\n";
        }
        if (i % 23 == 0) {
            s += "hold key:space 2.2\nstate\n";
        }
        if (i % 11 == 0) {
            s += "wait 1.3\nkey enter\nwait 0.3\nstate\n";
        }
    }
    return s;
}

TEST(FeelE2E, EffectsChangeNothingTheGameDoes) {
    const std::string script = keyboardGame(400);
    const auto with = play(script);
    const auto without = play(script, {"--no-effects"});
    ASSERT_EQ(with.status, 0) << with.err;
    ASSERT_EQ(without.status, 0) << without.err;
    const auto a = e2e::jsonLines(with.out);
    const auto b = e2e::jsonLines(without.out);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 400u);
    int bestCombo = 0;
    int restarts = 0;
    int lastScore = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Every field, after every move: board, score, sounds, saved values, dialogs.
        ASSERT_EQ(a[i], b[i]) << "state " << i;
        const auto d = parse(a[i]);
        if (d["play"].IsObject()) {
            bestCombo = std::max(bestCombo, d["play"]["combo"].GetInt());
            const int score = d["play"]["score"].GetInt();
            restarts += score < lastScore ? 1 : 0;
            lastScore = score;
        }
    }
    // The game really did what the effects draw: combos and ended games.
    EXPECT_GE(bestCombo, 2);
    EXPECT_GE(restarts, 1);
}

// The same moves through keys and through taps: the keys touch the same handlers, so every
// state is the same. The tap script is made from where the key run's bird stood.
TEST(FeelE2E, KeysTouchTheSameHandlersAsTaps) {
    std::string keys = kToTheBoard;
    uint32_t x = 99;
    std::vector<int> way;
    for (int i = 1; i <= 160; ++i) {
        x = x * 1103515245u + 12345u;
        way.push_back(static_cast<int>((x >> 16) % 8));
        keys += std::string("key ") + kWays[way.back()] + "\nstate\n";
        if (i % 20 == 0) {
            keys += "hold key:space 2.5\nstate\n";
        }
    }
    const auto byKeys = play(keys);
    ASSERT_EQ(byKeys.status, 0) << byKeys.err;
    const auto k = e2e::jsonLines(byKeys.out);

    std::string taps = kToTheBoard;
    size_t at = 0;  // the state before the move
    for (int i = 1; i <= 160; ++i) {
        const auto before = parse(k[at]);
        ASSERT_TRUE(before["play"].IsObject()) << k[at];
        const int bx = before["play"]["bird"][0].GetInt();
        const int by = before["play"]["bird"][1].GetInt();
        static constexpr int kDx[] = {0, -1, 0, 1, 0, -1, 0, 1};
        static constexpr int kDy[] = {1, 0, -1, 0, 1, 0, -1, 0};
        const int tx = bx + kDx[way[static_cast<size_t>(i - 1)]];
        const int ty = by + kDy[way[static_cast<size_t>(i - 1)]];
        if (tx < 0 || ty < 0 || tx >= before["play"]["cols"].GetInt() ||
            ty >= before["play"]["rows"].GetInt()) {
            taps += "wait 0.03\n";  // a key's two frames, with nothing to touch
        } else {
            taps += "cell " + std::to_string(tx) + " " + std::to_string(ty) + "\n";
        }
        taps += "state\n";
        ++at;
        if (i % 20 == 0) {
            taps += "hold Btn_Engry 2.5\nstate\n";
            ++at;
        }
    }
    const auto byTaps = play(taps);
    ASSERT_EQ(byTaps.status, 0) << byTaps.err;
    const auto t = e2e::jsonLines(byTaps.out);
    ASSERT_EQ(k.size(), t.size());
    // Up to the end of the first game: on the game-over dialog Space is the dialog's (its main
    // button), where a touch on the energy button's place is not.
    bool steppedBack = false;
    size_t compared = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        ASSERT_EQ(k[i], t[i]) << "state " << i;
        ++compared;
        const auto after = parse(k[i]);
        if (i > 0) {
            const auto before = parse(k[i - 1]);
            steppedBack = steppedBack ||
                          (before["play"]["energy"].GetInt() > after["play"]["energy"].GetInt());
        }
        if (after["play"]["ended"].GetBool()) {
            break;
        }
    }
    EXPECT_GE(compared, 60u);
    EXPECT_TRUE(steppedBack) << "the held Space never stepped back";
}

struct EnterCase {
    const char* name;
    std::string script;
    int status;
    const char* scene;  // after the script, or "" when the program has ended
    bool dialogGone;
};

TEST(FeelE2E, EnterPressesTheMainButton) {
    const EnterCase cases[] = {
        {"the home screen's start", "wait 2.1\nkey enter\nwait 0.6\nstate\n", 0, "game", true},
        // The back key asks whether to leave; Enter is its Yes.
        {"the leave dialog's yes", "wait 2.1\nkey back\nwait 0.4\nkey enter\nwait 0.5\nstate\n", 0,
         "", true},
        // The help dialog of a first visit closes with Enter as with its close button.
        {"the help dialog's close", "wait 3.5\nstate\nkey enter\nwait 0.6\nstate\n", 0, "home",
         true},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = play(c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        const auto lines = e2e::jsonLines(r.out);
        if (c.scene[0] == '\0') {
            EXPECT_TRUE(lines.empty()) << "the program went on: " << r.out;
            continue;
        }
        ASSERT_FALSE(lines.empty()) << r.out;
        const auto d = parse(lines.back());
        EXPECT_STREQ(d["scene"].GetString(), c.scene);
        const auto& forms = d["forms"];
        for (const auto& f : forms.GetArray()) {
            EXPECT_NE(f.GetInt(), 39) << "help still open";
            EXPECT_NE(f.GetInt(), 2) << "alert still open";
        }
    }
}

TEST(FeelE2E, EnterRestartsAnEndedGame) {
    // Keys until the game ends (found by a first run), then the dialog and Enter.
    std::vector<std::string> moves;
    uint32_t x = 4242;
    std::string probe = kToTheBoard;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        moves.push_back(std::string("key ") + kWays[(x >> 16) % 4] + "\n");
        probe += moves.back() + "state\n";
    }
    const auto first = play(probe);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto probed = e2e::jsonLines(first.out);
    size_t end = 0;
    while (end < probed.size() && !parse(probed[end])["play"]["ended"].GetBool()) {
        ++end;
    }
    ASSERT_LT(end, probed.size()) << "300 moves never ended the game";

    std::string script = kToTheBoard;
    for (size_t i = 0; i < end; ++i) {
        script += moves[i];
    }
    script += "wait 1.5\nstate\nkey enter\nwait 0.5\nstate\n";
    const auto r = play(script);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = e2e::jsonLines(r.out);
    ASSERT_GE(lines.size(), 3u);
    const auto ended = parse(lines[lines.size() - 2]);
    ASSERT_TRUE(ended["gameover"].IsObject()) << lines[lines.size() - 2];
    const auto after = parse(lines.back());
    EXPECT_TRUE(after["gameover"].IsNull()) << lines.back();
    EXPECT_EQ(after["play"]["score"].GetInt(), 0);
    EXPECT_FALSE(after["play"]["ended"].GetBool());
}

TEST(FeelE2E, KeyCommandRefusesUnknownKeys) {
    const auto r = play("key jump\nhold key:jump 1\nkey\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error: usage: key NAME (left, right, up, down, w, a, s, d, space, "
                         "enter, back)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("error: unknown key 'jump'"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Runs the game in a real window on the test's own display; its standard output.
std::string windowed(const e2e::VirtualDisplay& display, const std::string& dataDir,
                     const std::string& args, const std::string& in) {
    const std::string out = dataDir + "/out.txt";
    // A real video driver (the tests' own may be the dummy one), silent audio. The display's
    // own libraries (X11, Mesa, D-Bus) keep allocations to the end, which is not ours to check
    // here: this run is about the window's place.
    const std::string env = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=" + display.name() +
                            " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 BRAMBLE_ROOT='" +
                            std::string(BRAMBLE_SOURCE_DIR) + "' ";
    const std::string cmd = "printf '" + in + "' | " + env + "'" + BRAMBLE_BIN +
                            "' --mute --data-dir '" + dataDir + "' " + args + " --script - > '" +
                            out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "the windowed run failed: " << cmd;
        return "";
    }
    std::ifstream f(out);
    std::stringstream all;
    all << f.rdbuf();
    return all.str();
}

TEST(FeelE2E, TheWindowComesBackAsItWasClosedUnlessASizeIsGiven) {
    E2E_VIRTUAL_DISPLAY(display);
    const std::string dir = e2e::tempDir();
    windowed(display, dir, "--size 500x750", "wait 0.2\\n");
    const auto again = e2e::jsonLines(windowed(display, dir, "", "wait 0.2\\nstate\\n"));
    ASSERT_EQ(again.size(), 1u);
    const auto d = parse(again[0]);
    EXPECT_EQ(d["frame"][0].GetDouble(), 500.0);
    EXPECT_EQ(d["frame"][1].GetDouble(), 750.0);
    // A size on the command line wins over the remembered one.
    const auto sized =
        e2e::jsonLines(windowed(display, dir, "--size 400x600", "wait 0.2\\nstate\\n"));
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(parse(sized[0])["frame"][0].GetDouble(), 400.0);
}

}  // namespace
