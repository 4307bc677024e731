// The daily sign-in and the timed gift as a player meets them, through the real program: a
// pinned wall clock that only the console moves, taps on the real buttons, and two launches on
// one data folder.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

std::vector<std::string> args(const std::string& dir, int64_t clock) {
    return {"--headless", "--data-dir", dir, "--clock", std::to_string(clock), "--script", "-"};
}

const rapidjson::Value& nav(const rapidjson::Document& s) {
    return s["nav"];
}

int64_t saved(const rapidjson::Document& s, const char* key) {
    return s["saved"][key].GetInt64();
}

// Home is up 2 s after launch and its menu's countdown ticks once a second from then on.
const char* const kToHome = "wait 2.1\n";
// A first launch also opens the help by itself 1 s after home; the wall clock stays pinned.
const char* const kToHomeFirstTime = "wait 3.2\ntap Btn_Close\nwait 0.35\n";

}  // namespace

TEST(Rewards, GiftAndSignInAcrossTwoLaunches) {
    const std::string dir = e2e::tempDir();
    const int64_t t0 = 1'900'000'000;
    auto first = e2e::runBramble(args(dir, t0), std::string(kToHomeFirstTime) +
                                                    "clock +1\nwait 1\nstate\n"          // 0
                                                    "clock +29\nwait 1\nstate\n"         // 1
                                                    "tap Panel_Gift\nstate\n"            // 2
                                                    "clock +1\nwait 1\nstate\n"          // 3
                                                    "wait 1.2\nwait 1.6\nstate\n"        // 4
                                                    "tap Panel_Sign\nwait 0.3\nstate\n"  // 5
                                                    "tap Btn_SignIn\nstate\n");          // 6
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    auto a = e2e::stateLines(first.out);
    ASSERT_EQ(a.size(), 7u) << first.out;

    EXPECT_EQ(a[0]["clock"].GetInt64(), t0 + 1);
    EXPECT_EQ(saved(a[0], "SAVE_ID_INT_LAST_GET_GIFT"), t0) << "the install time";
    EXPECT_STREQ(nav(a[0])["giftText"].GetString(), "0:29");
    EXPECT_FALSE(nav(a[0])["giftReady"].GetBool());
    EXPECT_TRUE(nav(a[0])["pot"].GetBool()) << "the first reward waits at once";

    EXPECT_TRUE(nav(a[1])["giftReady"].GetBool()) << "30 s after the install";
    EXPECT_STREQ(nav(a[1])["giftText"].GetString(), "");

    EXPECT_EQ(saved(a[2], "SAVE_ID_INT_LAST_GET_GIFT"), t0 + 30);
    EXPECT_FALSE(nav(a[2])["giftReady"].GetBool());
    EXPECT_STREQ(nav(a[3])["giftText"].GetString(), "0:29");

    // The stand-in video plays 2 s; the ten diamonds fly in and the counter shows them.
    EXPECT_EQ(saved(a[4], "SAVE_ID_INT_DIAMOND"), 10);
    EXPECT_STREQ(nav(a[4])["diamondText"].GetString(), "10");

    const auto& dialog = a[5]["signin"];
    ASSERT_TRUE(dialog.IsObject()) << first.out;
    EXPECT_EQ(dialog["claimDay"].GetInt(), 1);
    EXPECT_TRUE(dialog["button"].GetBool());
    ASSERT_EQ(dialog["days"].Size(), 7u);
    EXPECT_TRUE(dialog["days"][0]["highlight"].GetBool());
    EXPECT_STREQ(dialog["days"][0]["caption"].GetString(), "Today!");
    EXPECT_EQ(dialog["days"][1]["count"].GetInt(), 15);
    EXPECT_TRUE(dialog["days"][6]["count"].IsNull()) << "the bird has no amount";

    EXPECT_EQ(saved(a[6], "Enum_SaveID_LoginDay"), 1);
    EXPECT_EQ(saved(a[6], "Enum_SaveID_LoginDateTime"), t0 + 31);
    EXPECT_EQ(saved(a[6], "SAVE_ID_INT_DIAMOND"), 20);
    EXPECT_FALSE(a[6]["signin"]["button"].GetBool());
    EXPECT_TRUE(a[6]["signin"]["days"][0]["flag"].GetBool());
    EXPECT_FALSE(nav(a[6])["pot"].GetBool());
    ASSERT_TRUE(a[6]["confirm"].IsObject()) << "the confirmation shows the reward";
    EXPECT_STREQ(a[6]["confirm"]["icon"].GetString(), "imgs/sign/reward_1.png");
    EXPECT_EQ(a[6]["confirm"]["number"].GetInt(), 10);

    // Ten seconds after the gift, the program starts again on the same data.
    auto second = e2e::runBramble(args(dir, t0 + 40), std::string(kToHome) +
                                                          "clock +1\nwait 1\nstate\n"
                                                          "clock +86400\ntap Panel_Sign\nstate\n");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    auto b = e2e::stateLines(second.out);
    ASSERT_EQ(b.size(), 2u) << second.out;
    EXPECT_STREQ(nav(b[0])["giftText"].GetString(), "0:19") << "the wait goes on";
    EXPECT_FALSE(nav(b[0])["pot"].GetBool());
    EXPECT_EQ(b[1]["signin"]["claimDay"].GetInt(), 2) << "a day after the first claim";
    EXPECT_TRUE(b[1]["signin"]["days"][0]["flag"].GetBool());
}

TEST(Rewards, BothStillComePastJanuary2038AndAfterTheClockWentBack) {
    const std::string dir = e2e::tempDir();
    const int64_t wrap = int64_t{1} << 31;
    const int64_t t0 = wrap - 60;
    // Installed and signed a minute before the 32-bit wrap, then a day on.
    auto r = e2e::runBramble(args(dir, t0), std::string(kToHomeFirstTime) +
                                                "tap Panel_Sign\nwait 0.3\ntap Btn_SignIn\n"
                                                // A tap dismisses the confirmation.
                                                "tap 320 480\nwait 0.3\n"
                                                "tap Btn_Back\nwait 0.3\n"
                                                "clock +86400\nwait 1\n"
                                                "tap Panel_Sign\nstate\n"
                                                "tap Btn_Back\nwait 0.3\n"
                                                "tap Panel_Gift\nclock +1\nwait 1\nstate\n"
                                                "clock -7200\nwait 1\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_EQ(s[0]["clock"].GetInt64(), t0 + 86400);
    EXPECT_EQ(saved(s[0], "Enum_SaveID_LoginDateTime"), t0);
    ASSERT_TRUE(s[0]["signin"].IsObject()) << r.out;
    EXPECT_EQ(s[0]["signin"]["claimDay"].GetInt(), 2) << "a day after the claim, past the wrap";
    EXPECT_TRUE(s[0]["signin"]["button"].GetBool());

    EXPECT_EQ(saved(s[1], "SAVE_ID_INT_LAST_GET_GIFT"), t0 + 86400) << "kept in full";
    EXPECT_STREQ(nav(s[1])["giftText"].GetString(), "0:29");
    // Two hours back: the gift's time lies more than a wait ahead, so the wait counts from now
    // rather than two hours longer.
    EXPECT_STREQ(nav(s[2])["giftText"].GetString(), "0:30");
    EXPECT_EQ(saved(s[2], "SAVE_ID_INT_LAST_GET_GIFT"), s[2]["clock"].GetInt64());
}
