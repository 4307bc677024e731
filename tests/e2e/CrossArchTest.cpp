// In a cross build: the program built for the target, run under emulation, must play the same
// seeded games and draw the same picture as the host's build of the same sources.
#ifdef BRAMBLE_HOST_BIN

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

// Launch, the start button, then a few moves that close a group and leave its particles flying.
const std::string kScript =
    "wait 2.1\ntap Panel_Start\nwait 0.6\n"
    "cell 3 4\ncell 2 4\ncell 2 3\ncell 2 2\ncell 3 2\ncell 4 2\ncell 4 3\n"
    "wait 0.15\nstate\n";

// The JSON lines of a run without the autoplay summary's rates, which are wall-clock figures.
// Everything else must match exactly (the runs pin the wall clock with --clock).
std::vector<std::string> comparable(const std::string& out) {
    std::vector<std::string> lines;
    for (rapidjson::Document& d : e2e::stateLines(out)) {
        if (!d.IsObject()) {
            continue;
        }
        d.RemoveMember("moves_per_second");
        d.RemoveMember("frames_per_second");
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        d.Accept(writer);
        lines.emplace_back(text.GetString(), text.GetSize());
    }
    return lines;
}

// A fixed wall clock, so what a first launch saves (the gift's time) is the same in both runs.
const std::string kClock = "1900000000";

struct Picture {
    int width = 0;
    int height = 0;
    std::string rgba;
};

Picture load(const std::string& path) {
    Picture p;
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (raw == nullptr) {
        return p;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (s == nullptr) {
        return p;
    }
    p.width = s->w;
    p.height = s->h;
    for (int y = 0; y < s->h; ++y) {
        p.rgba.append(static_cast<const char*>(s->pixels) + y * s->pitch,
                      static_cast<size_t>(s->w) * 4);
    }
    SDL_FreeSurface(s);
    return p;
}

}  // namespace

TEST(CrossArchitecture, SeededAutoplayPlaysTheSameGamesAsTheHost) {
    // Each run saves into a folder of its own, so both start from a fresh install.
    const auto args = [] {
        return std::vector<std::string>{"--autoplay", "5",    "--seed",     "11",
                                        "--clock",    kClock, "--data-dir", e2e::tempDir()};
    };
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY"};
    auto target = e2e::runBramble(args(), "", noDisplay);
    auto host = e2e::runProgram(BRAMBLE_HOST_BIN, args(), "", noDisplay);
    ASSERT_EQ(target.status, 0) << target.err;
    ASSERT_EQ(host.status, 0) << host.err;
    const std::vector<std::string> lines = comparable(target.out);
    // Five games and the summary.
    ASSERT_EQ(lines.size(), 6u) << target.out;
    EXPECT_EQ(lines, comparable(host.out));
}

// A replay recorded by either build plays back on the other to the recorded end: a seeded
// autoplay (the bot's draws) and a monkey run (its draws, clock jumps, videos).
TEST(CrossArchitecture, ReplaysRecordedOnEitherSidePlayBackOnTheOther) {
    const std::string dir = e2e::tempDir();
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY"};
    const struct {
        const char* name;
        std::vector<std::string> run;
    } runs[] = {{"autoplay", {"--autoplay", "2", "--seed", "11", "--clock", kClock}},
                {"monkey", {"--monkey", "60", "--seed", "4", "--clock", kClock}}};
    for (const auto& r : runs) {
        for (const bool onTarget : {true, false}) {
            const std::string by = onTarget ? BRAMBLE_BIN : BRAMBLE_HOST_BIN;
            const std::string other = onTarget ? BRAMBLE_HOST_BIN : BRAMBLE_BIN;
            const std::string file = dir + "/" + r.name + (onTarget ? "-target" : "-host");
            SCOPED_TRACE(file);
            std::vector<std::string> args = r.run;
            for (const std::string& a :
                 {std::string("--data-dir"), e2e::tempDir(), std::string("--record"), file}) {
                args.push_back(a);
            }
            auto recorded = e2e::runProgram(by, args, "", noDisplay);
            ASSERT_EQ(recorded.status, 0) << recorded.err;
            auto there = e2e::runProgram(other, {"--headless", "--replay", file}, "", noDisplay);
            auto here = e2e::runProgram(by, {"--headless", "--replay", file}, "", noDisplay);
            EXPECT_EQ(there.status, 0) << there.err;
            EXPECT_NE(there.err.find("the run ended as recorded"), std::string::npos) << there.err;
            EXPECT_EQ(comparable(there.out), comparable(here.out));
        }
    }
}

TEST(CrossArchitecture, HeadlessScreenshotMatchesTheHost) {
    const std::string dir = e2e::tempDir();
    const auto run = [&](const std::string& bin, const std::string& png) {
        return e2e::runProgram(bin,
                               {"--headless", "--seed", "3", "--clock", kClock, "--data-dir",
                                e2e::tempDir(), "--script", "-", "--screenshot", dir + "/" + png},
                               kScript);
    };
    auto target = run(BRAMBLE_BIN, "target.png");
    auto host = run(BRAMBLE_HOST_BIN, "host.png");
    ASSERT_EQ(target.status, 0) << target.err;
    ASSERT_EQ(host.status, 0) << host.err;
    const std::vector<std::string> states = comparable(target.out);
    ASSERT_EQ(states.size(), 1u) << target.out;
    EXPECT_EQ(states, comparable(host.out));

    const Picture a = load(dir + "/target.png");
    const Picture b = load(dir + "/host.png");
    ASSERT_GT(a.width, 0) << IMG_GetError();
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // Pixels whose colour differs visibly; the libraries' own code may round differently.
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c) {
            const int d = static_cast<unsigned char>(a.rgba[i + c]) -
                          static_cast<unsigned char>(b.rgba[i + c]);
            if (std::abs(d) > 8) {
                ++differing;
                break;
            }
        }
    }
    const size_t pixels = a.rgba.size() / 4;
    RecordProperty("differing_pixels", static_cast<int>(differing));
    std::printf("pixels differing from the host's picture: %zu of %zu\n", differing, pixels);
    EXPECT_LE(differing * 100, pixels) << "more than 1% of the picture differs";
}

#endif
