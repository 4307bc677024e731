// The real program walked from the logo to the board, and out again, through the console.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

// The script travels through standard input, which is closed after its last byte, so one call
// covers a whole run from launch to exit. Calls given the same folder share their saved data,
// which is how a relaunch is tested.
e2e::RunResult play(const std::string& dataDir, const std::string& script) {
    return e2e::runBramble({"--headless", "--data-dir", dataDir, "--script", "-"}, script);
}

std::vector<std::string> strings(const rapidjson::Value& array) {
    std::vector<std::string> out;
    for (const auto& v : array.GetArray()) {
        out.emplace_back(v.GetString());
    }
    return out;
}

std::vector<int> ints(const rapidjson::Value& array) {
    std::vector<int> out;
    for (const auto& v : array.GetArray()) {
        out.push_back(v.GetInt());
    }
    return out;
}

}  // namespace

// The waits are placed around the timeline of a first launch: home at 2 s, the help at 3 s, the
// home music at 3.5 s. The state at 2.1 s therefore sees home with neither, and the one at 2.1 +
// 1.5 = 3.6 s sees both.
TEST(SceneFlow, LogoThenHomeThenTheBoard) {
    auto r = play(e2e::tempDir(),
                  "state\n"
                  "wait 2.1\nstate\n"
                  "wait 1.5\nstate\n"
                  "tap Btn_Close\nwait 0.35\n"
                  "tap Panel_Start\nwait 0.6\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    // Fatal, since the checks below index the states directly.
    ASSERT_EQ(s.size(), 4u) << r.out;

    EXPECT_STREQ(s[0]["scene"].GetString(), "logo");
    EXPECT_TRUE(s[0]["nav"].IsNull());
    EXPECT_TRUE(s[0]["music"].IsNull());
    // Forms are listed with the topmost first, so a dialog that opens appears at the front, as 39
    // does before 3 and 1 further down.
    EXPECT_EQ(ints(s[0]["forms"]), std::vector<int>{0});
    EXPECT_EQ(ints(s[0]["effects"]), std::vector<int>{3}) << "the logo's jingle";

    EXPECT_STREQ(s[1]["scene"].GetString(), "home");
    EXPECT_TRUE(s[1]["music"].IsNull()) << "the home music waits 1.5 s";
    const auto& nav = s[1]["nav"];
    ASSERT_TRUE(nav.IsObject()) << r.out;
    EXPECT_STREQ(nav["mode"].GetString(), "home");
    EXPECT_STREQ(nav["diamondText"].GetString(), "0");
    EXPECT_EQ(strings(nav["visible"]),
              (std::vector<std::string>{"Panel_Diamond", "Panel_Set", "Panel_Help", "Panel_Sign",
                                        "Panel_Gift", "Panel_Shop"}));
    EXPECT_TRUE(nav["currentDialog"].IsNull());
    EXPECT_EQ(ints(s[1]["forms"]), (std::vector<int>{3, 1}));
    EXPECT_TRUE(s[1]["saved"]["SAVE_ID_BOOL_FIRST_ENTER_GAME"].GetBool())
        << "the first help is still to come";

    EXPECT_STREQ(s[2]["scene"].GetString(), "home");
    EXPECT_EQ(s[2]["music"].GetInt(), 1);
    EXPECT_EQ(ints(s[2]["forms"]), (std::vector<int>{39, 3, 1})) << "the help, by itself";
    // The flag flips when the help has been shown, which is what keeps it from opening by itself
    // on the next launch.
    EXPECT_FALSE(s[2]["saved"]["SAVE_ID_BOOL_FIRST_ENTER_GAME"].GetBool());

    EXPECT_STREQ(s[3]["scene"].GetString(), "game");
    EXPECT_EQ(s[3]["music"].GetInt(), 2);
    ASSERT_TRUE(s[3]["nav"].IsObject());
    EXPECT_STREQ(s[3]["nav"]["mode"].GetString(), "game");
    EXPECT_EQ(strings(s[3]["nav"]["visible"]), std::vector<std::string>{"Panel_Diamond"});
    EXPECT_EQ(ints(s[3]["effects"]), std::vector<int>{17}) << "the start button's click";
    EXPECT_TRUE(s[3]["play"].IsObject());
}

TEST(SceneFlow, BackOnTheLogoDoesNothing) {
    // The key arrives at 1 s and the states are taken at 1.5 s and 2.1 s, either side of the 2 s
    // switch. A back key that skipped the logo would fail the first check, one that restarted its
    // timer the second.
    auto r = play(e2e::tempDir(), "wait 1\nkey back\nwait 0.5\nstate\nwait 0.6\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 2u) << r.out;
    EXPECT_STREQ(s[0]["scene"].GetString(), "logo");
    EXPECT_EQ(ints(s[0]["forms"]), std::vector<int>{0});
    EXPECT_STREQ(s[1]["scene"].GetString(), "home") << "on time, 2 s after launch";
}

TEST(SceneFlow, ExitDialogNoStaysAndYesEndsTheProgram) {
    const std::string dir = e2e::tempDir();
    // By 3.2 s the help that opens at 3 s is up and has to be closed, otherwise the back key would
    // not reach the home screen.
    auto r = play(dir,
                  "wait 3.2\ntap Btn_Close\nwait 0.35\n"
                  "key back\nwait 0.3\nstate\n"
                  "tap Btn_No\nwait 0.5\nstate\n"
                  "key back\nwait 0.3\ntap Btn_Yes\nwait 1\n"
                  "state\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    // The script asks for three states; the last comes after Yes and must go unanswered.
    ASSERT_EQ(s.size(), 2u) << "nothing runs after Yes: " << r.out;
    EXPECT_EQ(ints(s[0]["forms"]), (std::vector<int>{2, 3, 1})) << "the alert on top";
    EXPECT_STREQ(s[0]["nav"]["mode"].GetString(), "home");
    EXPECT_STREQ(s[1]["scene"].GetString(), "home");
    EXPECT_EQ(ints(s[1]["forms"]), (std::vector<int>{3, 1}));

    // What the run saved reached the disk before the program ended.
    auto again = play(dir, "state\n");
    ASSERT_EQ(again.status, 0) << again.err;
    auto t = e2e::stateLines(again.out);
    ASSERT_EQ(t.size(), 1u);
    // The flag was true on a fresh folder, so false this early, still on the logo, can come from
    // nothing but the disk.
    EXPECT_FALSE(t[0]["saved"]["SAVE_ID_BOOL_FIRST_ENTER_GAME"].GetBool());
}
