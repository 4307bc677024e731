// A window resized while the game runs: the home screen takes the new shape at once, and so does
// a game in progress, its game untouched; the home screen it returns to has the shape too.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "e2e/Png.h"
#include "e2e/Run.h"

namespace {

const char* const kPastTheFirstHelp = "wait 3.2\ntap Btn_Close\nwait 0.35\n";

float at(const rapidjson::Value& pair, int i) {
    return pair.GetArray()[static_cast<rapidjson::SizeType>(i)].GetFloat();
}

}  // namespace

TEST(Resize, HomeAndAGameInProgressRelayOutAtOnce) {
    const std::string dir = e2e::tempDir();
    const std::string shot = dir + "/relaid.png";
    auto r = e2e::runBramble({"--headless", "--data-dir", dir, "--seed", "5", "--script", "-"},
                             std::string(kPastTheFirstHelp) +
                                 "resize 1280 720\nwait 0.1\nstate\n"         // 0: home, landscape
                                 "tap Panel_Start\nwait 0.7\nbot 6\nstate\n"  // 1: a game
                                 "resize 640 960\nwait 0.1\nstate\n"          // 2: laid out anew
                                 "shot " +
                                 shot +
                                 "\n"
                                 "bot 100000\nwait 1.5\ntap Btn_MainMenu\nwait 0.8\n"
                                 "state\n"  // 3: home again, portrait
                                 "resize 0 5\n");
    EXPECT_EQ(r.status, 1) << "the bad resize is an error: " << r.err;
    EXPECT_NE(r.out.find("error: usage: resize W H"), std::string::npos) << r.out;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 4u) << r.out << r.err;

    EXPECT_STREQ(s[0]["scene"].GetString(), "home");
    EXPECT_FLOAT_EQ(at(s[0]["frame"], 0), 1280);
    EXPECT_NEAR(at(s[0]["design"], 0), 960.0f * 1280 / 720, 0.01);
    EXPECT_FLOAT_EQ(at(s[0]["design"], 1), 960);

    // The game takes the new shape at once and goes on exactly where it was.
    EXPECT_STREQ(s[1]["scene"].GetString(), "game");
    EXPECT_STREQ(s[2]["scene"].GetString(), "game");
    EXPECT_FLOAT_EQ(at(s[2]["frame"], 0), 640);
    EXPECT_FLOAT_EQ(at(s[2]["design"], 0), 640);
    EXPECT_FLOAT_EQ(at(s[2]["design"], 1), 960);
    EXPECT_TRUE(s[1]["play"] == s[2]["play"]) << "the game changed with the window";
    const e2e::Picture p = e2e::readPng(shot);
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 960);
    // No black bars: the sky above the board and the meadow below it fill the window.
    EXPECT_NE(p.pixels[static_cast<size_t>(100 * p.width + 320)], 0x000000FFu);
    EXPECT_NE(p.pixels[static_cast<size_t>(860 * p.width + 320)], 0x000000FFu);

    EXPECT_STREQ(s[3]["scene"].GetString(), "home");
    EXPECT_FLOAT_EQ(at(s[3]["design"], 0), 640);
    EXPECT_FLOAT_EQ(at(s[3]["design"], 1), 960);
}

// What is under way on the home screen when the window changes shape finishes there first: the
// gift's video (its reward belongs to this screen's menu) and a released start button. A new
// size of the same shape lays out nothing but still changes the pixels per point.
TEST(Resize, TheHomeScreenFinishesTheGiftVideoAndAStartedGameFirst) {
    const std::string dir = e2e::tempDir();
    auto r = e2e::runBramble({"--headless", "--data-dir", dir, "--seed", "5", "--script", "-"},
                             std::string(kPastTheFirstHelp) +
                                 "resize 1280 1920\nwait 0.1\nstate\n"  // 0: same shape
                                 "clock +31\nwait 1.1\ntap Panel_Gift\nwait 0.5\n"
                                 "resize 700 900\nwait 0.1\nstate\n"  // 1: the video plays on
                                 "wait 3.5\nstate\n"                  // 2: rewarded, new shape
                                 "tap Panel_Start\nwait 0.2\n"
                                 "resize 640 960\nwait 0.6\nstate\n");  // 3: the game came
    ASSERT_EQ(r.status, 0) << r.err;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 4u) << r.out << r.err;

    EXPECT_FLOAT_EQ(at(s[0]["design"], 0), 640);
    EXPECT_FLOAT_EQ(at(s[0]["density"], 0), 2);
    EXPECT_FLOAT_EQ(at(s[0]["density"], 1), 2);

    EXPECT_FLOAT_EQ(at(s[1]["design"], 0), 640) << "laid out again under the video";
    EXPECT_EQ(s[1]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 0);

    EXPECT_EQ(s[2]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 10) << "the gift was lost";
    EXPECT_STREQ(s[2]["nav"]["diamondText"].GetString(), "10");
    EXPECT_NEAR(at(s[2]["design"], 0), 960.0f * 700 / 900, 0.01);

    EXPECT_STREQ(s[3]["scene"].GetString(), "game") << "the start press was dropped";
}

// In a wide window the HUD stands beside the board, clear of the bird's hop over the top row;
// the window turned back to a phone's shape puts it back in its rows above and below.
TEST(Resize, WideWindowsHaveTheHudBesideTheBoard) {
    const std::string dir = e2e::tempDir();
    const std::string where =
        "where cell 0 0\nwhere cell 6 8\nwhere Btn_Engry\nwhere Txt_Score\n"
        "where Txt_Diamond\n";
    auto r = e2e::runBramble(
        {"--headless", "--size", "1280x720", "--data-dir", dir, "--seed", "5", "--script", "-"},
        std::string(kPastTheFirstHelp) + "tap Panel_Start\nwait 0.7\n" + where +
            "resize 640 960\nwait 0.1\n" + where);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto p = e2e::stateLines(r.out);  // the `where` answers
    ASSERT_EQ(p.size(), 10u) << r.out;
    auto x = [&](size_t i) { return p[i]["x"].GetFloat(); };
    auto y = [&](size_t i) { return p[i]["y"].GetFloat(); };
    // Wide: the energy button and the counter left of the board, the score right of it.
    EXPECT_LT(x(2), x(0) - 40);
    EXPECT_GT(x(3), x(1) + 40);
    EXPECT_LT(x(4), x(0) - 40);
    // Tall: the energy row below the board, the score and the counter above it.
    EXPECT_LT(y(7), y(5) - 40);
    EXPECT_GT(y(8), y(6) + 40);
    EXPECT_GT(y(9), y(6) + 40);
}
