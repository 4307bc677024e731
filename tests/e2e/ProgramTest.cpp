/*
 * Runs the bramble program as a child process and judges it by its exit status, standard output,
 * standard error and the files it leaves. Most runs here are headless with a data directory from
 * `tempDir`, and feed commands through `--script -`; the state lines that come back are parsed and
 * compared with fixed values. A failed command gives status 1 without stopping the script, while a
 * bad option gives status 2. Saves live in the data directory, so tests that need a fresh install
 * take a new one and the second-launch test deliberately reuses its own.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>

#include "e2e/Png.h"
#include "e2e/Run.h"

namespace {

// The fixed arguments come first and the caller's follow, in the order given. Passing the same
// `dataDir` again makes a later launch start from the saves of the earlier one.
std::vector<std::string> headless(const std::string& dataDir, std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"--headless", "--data-dir", dataDir};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

}  // namespace

TEST(Program, StateReportsScreenMetrics) {
    struct Case {
        std::string size;
        double dw, dh, sx, sy;
    };
    // The design size keeps the window's proportions while neither side falls under 640 by 960,
    // and the scale is the design size over that base. For 480x960 the width is held at 640, so
    // the height becomes 640 * 960 / 480 = 1280 and the vertical scale 1280 / 960 = 1.3333. For
    // 768x1024 the height is held at 960, giving a width of 720 and a scale of 720 / 640 = 1.125.
    const Case cases[] = {{"640x960", 640, 960, 1, 1},
                          {"480x960", 640, 1280, 1, 1.3333},
                          {"768x1024", 720, 960, 1.125, 1},
                          {"960x960", 960, 960, 1.5, 1}};
    for (const auto& c : cases) {
        auto r = e2e::runBramble(headless(e2e::tempDir(), {"--size", c.size, "--script", "-"}),
                                 "state\n");
        ASSERT_EQ(r.status, 0) << r.err;
        auto docs = e2e::stateLines(r.out);
        ASSERT_EQ(docs.size(), 1u) << r.out;
        const auto& s = docs[0];
        EXPECT_NEAR(s["design"][0].GetDouble(), c.dw, 1e-3) << c.size;
        EXPECT_NEAR(s["design"][1].GetDouble(), c.dh, 1e-3) << c.size;
        EXPECT_NEAR(s["scale"][0].GetDouble(), c.sx, 1e-3) << c.size;
        EXPECT_NEAR(s["scale"][1].GetDouble(), c.sy, 1e-3) << c.size;
        // At the first frame: the logo screen's loading form (window 0) alone, and no music
        // before the home screen's.
        ASSERT_EQ(s["forms"].Size(), 1u) << c.size;
        EXPECT_EQ(s["forms"][0].GetInt(), 0) << c.size;
        EXPECT_TRUE(s["music"].IsNull()) << c.size;
    }
}

TEST(Program, FirstInstallThenSecondLaunch) {
    const std::string dir = e2e::tempDir();
    auto first =
        e2e::runBramble(headless(dir, {"--script", "-"}), "state\nclock +100\nwait 1\nstate\n");
    ASSERT_EQ(first.status, 0) << first.err;
    auto a = e2e::stateLines(first.out);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(a[0]["saved"]["SAVE_ID_BOOL_IS_FIRST_INSTALL"].GetBool());
    EXPECT_TRUE(a[0]["saved"]["SAVE_ID_BOOL_FIRST_ENTER_GAME"].GetBool());
    EXPECT_EQ(a[0]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 0);
    // Kept for the second launch to compare with. The lower bound rules out a zero or unset value,
    // which would otherwise match itself later.
    const int giftTime = a[0]["saved"]["SAVE_ID_INT_LAST_GET_GIFT"].GetInt();
    EXPECT_GT(giftTime, 1'600'000'000);
    // The script moves the clock by 100 and waits 1, yet `t` may grow by 1 alone: `clock` must not
    // push the game time along.
    EXPECT_NEAR(a[1]["t"].GetDouble(), a[0]["t"].GetDouble() + 1.0, 0.02);

    auto second = e2e::runBramble(headless(dir, {"--script", "-"}), "state\n");
    ASSERT_EQ(second.status, 0) << second.err;
    auto b = e2e::stateLines(second.out);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["saved"]["SAVE_ID_INT_LAST_GET_GIFT"].GetInt(), giftTime)
        << "a second launch leaves the gift time alone";
}

TEST(Program, BadCommandsReportAndTheRunGoesOn) {
    // The board's own error needs the board: logo, home, then the start button.
    auto r = e2e::runBramble(headless(e2e::tempDir(), {"--script", "-"}),
                             "wait 2.1\ntap Panel_Start\nwait 0.6\n"
                             "bogus\nwait x\ncell 99 2\nstate\n");
    // The three errors still count against the run, so the status is 1 even though the last
    // command succeeds.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error: unknown command 'bogus'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error: cell (99, 2) is off the 7x9 board"), std::string::npos) << r.out;
    EXPECT_EQ(e2e::stateLines(r.out).size(), 1u) << "the run goes on after a failed command";
}

// Counts are whole numbers, all of the word and nothing else: trailing junk, a '+', a number
// past int are refused with the command's own error, and a refused resize changes nothing.
TEST(Program, CommandCountsAreWholeNumbersOnly) {
    // The order matters: the script and the expected output are both built by walking this table,
    // so each error must appear at its command's place. The resize rows include both sides of the
    // range, 0 and 16385, and the bot rows do the same with -1 and 100001. The last row has a
    // valid count, and fails because the home screen has no board.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"resize 640x 960", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"resize 640 960junk", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"resize 1e3 960", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"resize 99999999999 960", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"resize 640 -99999999999", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"resize 16385 960", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"resize 0 960", "usage: resize W H (pixels, 1 to 16384 each)"},
        {"bot +5", "bot: not a number of moves: +5"},
        {"bot 5x", "bot: not a number of moves: 5x"},
        {"bot 99999999999999999999", "bot: not a number of moves: 99999999999999999999"},
        {"bot -1", "bot: moves must be 0 to 100000"},
        {"bot 100001", "bot: moves must be 0 to 100000"},
        {"bot 3", "bot: no board"},
    };
    std::string script = "wait 2.1\n";
    std::string expected;
    for (const auto& c : cases) {
        script += std::string(c.line) + "\n";
        expected += "error: " + std::string(c.error) + "\n";
    }
    auto r = e2e::runBramble(headless(e2e::tempDir(), {"--size", "640x960", "--script", "-"}),
                             script + "state\n");
    EXPECT_EQ(r.status, 1);
    // Comparing the whole prefix, not searching for each message, also proves that nothing else
    // was printed before or between the errors. The state line follows it.
    ASSERT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 1u) << r.out;
    EXPECT_EQ(s[0]["frame"][0].GetFloat(), 640) << "no resize took effect";
    EXPECT_EQ(s[0]["frame"][1].GetFloat(), 960);
}

TEST(Program, BadOptionsExitWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},       {"--size", "12"},    {"--size", "0x10"},      {"--size"},
        {"--lang", "fr"},  {"--seed", "-1"},    {"--autoplay", "zero"},  {"--mute=yes"},
        {"--clock", "-5"}, {"--clock", "soon"}, {"--renderer", "vulkan"}};
    for (const auto& args : cases) {
        auto r = e2e::runBramble(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("bramble: "), std::string::npos) << r.err;
        // A single newline means a single line of complaint, so a usage text dumped after the
        // message would fail here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    auto help = e2e::runBramble({"--help"});
    EXPECT_EQ(help.status, 0);
    // Every option the README lists is in the program's own help.
    for (const char* option :
         {"--size",        "--data-dir", "--content",    "--lang",     "--seed",   "--clock",
          "--safe-area",   "--mute",     "--no-effects", "--headless", "--script", "--autoplay",
          "--bot-level",   "--monkey",   "--monkey-log", "--record",   "--replay", "--screenshot",
          "--view-layout", "--renderer", "--help"}) {
        // The two spaces before and the one after make this match a whole option in the list.
        // Without the trailing space, `--monkey-log` would satisfy the search for `--monkey`.
        EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option;
    }
}

TEST(Program, NoDisplayNamesTheWayOut) {
    // No X server and no Wayland: the window cannot open. As on a bare machine's console, no
    // session folder either, where Wayland's socket would be.
    auto r = e2e::runBramble({"--data-dir", e2e::tempDir()}, "",
                             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"});
    // Clearing these variables does not guarantee that no window can open; where one opens all the
    // same, there is no message to check.
    if (r.status == 0) {
        GTEST_SKIP() << "a display is available here";
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
    // That line alone: nothing of the display libraries' own.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Program, HeadlessScreenshotIsARealPicture) {
    const std::string dir = e2e::tempDir();
    const std::string png = dir + "/out.png";
    auto r = e2e::runBramble(headless(dir, {"--screenshot", png}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The home screen, drawn: the window's size, and many colours, not a blank or black frame.
    const e2e::Picture pic = e2e::readPng(png);
    ASSERT_TRUE(pic.error.empty()) << pic.error;
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.height, 960);
    // A set keeps each packed colour once, so its size is the number of distinct colours in the
    // picture.
    const std::set<uint32_t> colours(pic.pixels.begin(), pic.pixels.end());
    EXPECT_GT(colours.size(), 1000u);
    uint64_t light = 0;
    for (uint32_t p : pic.pixels) {
        // Pixels are packed as 0xRRGGBBAA, so the shifts by 24, 16 and 8 pick red, green and blue.
        // Alpha is left out, since an opaque black frame would otherwise look bright.
        light += ((p >> 24) & 255) + ((p >> 16) & 255) + ((p >> 8) & 255);
    }
    // `light` sums three channels for each pixel, hence the 3 in the bound: the mean must be above
    // 50 of 255 per channel.
    EXPECT_GT(light / pic.pixels.size(), 3u * 50) << "mean brightness, far from a black frame";
}

TEST(Program, ViewLayoutShowsOneLayoutOrFails) {
    const std::string dir = e2e::tempDir();
    const std::string png = dir + "/layout.png";
    auto good = e2e::runBramble(headless(
        dir, {"--view-layout", "tests/data/layout/every_property.csb", "--screenshot", png}));
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    // An unreadable layout ends the run with status 1, not the 2 of a bad option: the command line
    // itself was well formed.
    auto bad = e2e::runBramble(headless(dir, {"--view-layout", "ui/none.csb"}));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("cannot load layout ui/none.csb"), std::string::npos) << bad.err;
}
