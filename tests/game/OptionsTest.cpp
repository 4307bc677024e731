// The `bramble` command line: what each option sets, and the words it answers a bad one with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Feeds command lines to parseOptions and checks either the fields it fills or the exact error
// text it returns. The helper below puts the program's name in place zero, as a real argv has it,
// and returns the parsed options and the error together. Its pointers borrow from args, which is
// taken by value and so stays alive until parseOptions has returned. The list has no closing null
// pointer, so the count passed with it marks the end.
OptionsResult parse(std::vector<std::string> args) {
    std::vector<const char*> argv = {"bramble"};
    for (const auto& a : args) {
        argv.push_back(a.c_str());
    }
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, EachOptionSetsItsField) {
    // Values are written both ways, as a separate argument (--size 480x960) and joined with an
    // equals sign (--data-dir=/tmp/d), so one line covers both paths through the parser.
    const OptionsResult r = parse({"--size",
                                   "480x960",
                                   "--data-dir=/tmp/d",
                                   "--lang",
                                   "zh",
                                   "--seed",
                                   "4294967295",
                                   "--clock",
                                   "95617584000",
                                   "--safe-area",
                                   "0",
                                   "--mute",
                                   "--headless",
                                   "--no-effects",
                                   "--script",
                                   "-",
                                   "--autoplay",
                                   "3",
                                   "--monkey=60",
                                   "--monkey-log",
                                   "m.log",
                                   "--screenshot",
                                   "s.png",
                                   "--view-layout",
                                   "ui/UI_Home.csb",
                                   "--renderer",
                                   "gpu"});
    // An ASSERT, so that a refused line shows its error once instead of a mismatch for each field
    // below.
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_EQ(o.width, 480);
    EXPECT_EQ(o.height, 960);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.lang, "zh");
    // 4294967295 is the top of a 32-bit unsigned range, which a signed 32-bit field could not
    // hold.
    EXPECT_EQ(o.seed, 4294967295u);
    // This is the upper end of the range that the error text for --clock names, and it is too
    // large for 32 bits.
    EXPECT_EQ(o.clock, 95617584000LL);
    EXPECT_EQ(o.safeArea, 0);
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.noEffects);
    EXPECT_EQ(o.script, "-");
    EXPECT_EQ(o.autoplay, 3);
    EXPECT_EQ(o.monkey, 60);
    EXPECT_EQ(o.monkeyLog, "m.log");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.viewLayout, "ui/UI_Home.csb");
    EXPECT_EQ(o.renderer, "gpu");
    EXPECT_FALSE(o.help);
}

TEST(Options, NothingGivenMeansTheDefaults) {
    // The helper still adds the program name, so the parser sees a count of one here, not zero.
    const OptionsResult r = parse({});
    EXPECT_EQ(r.error, "");
    // Width and seed have no default number: they stay unset, so a caller can tell an absent
    // option from a given one.
    EXPECT_FALSE(r.options.width.has_value());
    EXPECT_FALSE(r.options.seed.has_value());
    EXPECT_EQ(r.options.renderer, "auto");
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--help"}).options.help);
}

TEST(Options, ABadOptionIsNamedWithWhatItWants) {
    // Each row is one command line and its whole error text. The numbers sit just outside their
    // ranges: 201 where 200 is the limit, 10000001 where 10000000 is. For --size, 0x10 is refused
    // because it reads as width 0 by height 10.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate' (see --help)"},
        {{"--frob=1"}, "unknown option '--frob=1' (see --help)"},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--seed"}, "--seed needs a value"},
        {{"--size", "640"}, "--size wants WxH in pixels (1 to 16384 each), got '640'"},
        {{"--size", "0x10"}, "--size wants WxH in pixels (1 to 16384 each), got '0x10'"},
        {{"--data-dir="}, "--data-dir wants a folder"},
        {{"--lang", "fr"}, "--lang wants en or zh, got 'fr'"},
        {{"--seed", "-1"}, "--seed wants a whole number from 0 to 4294967295, got '-1'"},
        {{"--clock", "x"}, "--clock wants seconds since the epoch from 0 to 95617584000, got 'x'"},
        {{"--safe-area", "201"}, "--safe-area wants design points from 0 to 200, got '201'"},
        {{"--script", ""}, "--script wants a file or -"},
        {{"--autoplay", "0"}, "--autoplay wants a number of games from 1 to 1000000, got '0'"},
        {{"--monkey", "10000001"},
         "--monkey wants seconds of game time from 1 to 10000000, got '10000001'"},
        {{"--monkey-log="}, "--monkey-log wants a file"},
        {{"--view-layout="}, "--view-layout wants a layout file"},
        {{"--renderer", "vulkan"}, "--renderer wants auto, gpu or software, got 'vulkan'"},
        {{"--screenshot="}, "--screenshot wants a file"},
        // The first fault is the one reported.
        {{"--lang", "fr", "--bogus"}, "--lang wants en or zh, got 'fr'"},
    };
    // The first argument labels a failure, so every row needs at least one.
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.args).error, c.error) << c.args[0];
    }
}

}  // namespace
