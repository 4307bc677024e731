// The shop through the console of the real program: diamonds written with `save`, a bird
// dragged into view and bought, the celebration tapped away, the bird played with, and a
// relaunch that remembers both.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

// Runs one script from launch to exit. The folder carries the saved data, so a second call with
// the same one acts as a relaunch.
e2e::RunResult run(const std::string& dataDir, const std::string& script) {
    return e2e::runBramble({"--headless", "--data-dir", dataDir, "--script", "-"}, script);
}

std::vector<int> ints(const rapidjson::Value& array) {
    std::vector<int> out;
    for (const auto& v : array.GetArray()) {
        out.push_back(v.GetInt());
    }
    return out;
}

// Kiwi: lock type 1, 80 diamonds, fourth in the list.
constexpr int kKiwi = 7;

}  // namespace

TEST(Shop, BuyConfirmAndPlayThroughTheConsole) {
    // Kept in a variable because the relaunch at the end has to find the same saved data.
    const std::string data = e2e::tempDir();
    // The balance is set to exactly Kiwi's price, which tests the boundary: 80 has to be enough
    // and has to leave 0. States are numbered in the script's remarks and match the indexes of `s`
    // below.
    auto r = run(data,
                 "wait 3.2\ntap Btn_Close\nwait 0.35\n"  // past the first visit's help
                 "save SAVE_ID_INT_DIAMOND 80\n"
                 "tap Panel_Shop\nwait 0.3\nstate\n"  // 0: the shop
                 "tap item:8\nstate\n"                // 1: the last bird, dragged into view
                 "tap item:7\ntap Btn_Buy\nwait 0.3\nstate\n"  // 2: the unlock dialog
                 "tap Btn_Yes\nwait 0.35\nstate\n"             // 3: bought, celebrated
                 "tap 320 480\nwait 0.3\nstate\n"              // 4: the celebration tapped away
                 "tap Btn_Play\nwait 0.25\nstate\n");          // 5: the game with Kiwi
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 6u) << r.out;

    const auto& shop = s[0]["shop"];
    ASSERT_TRUE(shop.IsObject()) << r.out;
    EXPECT_EQ(s[0]["nav"]["currentDialog"].GetInt(), 33);
    // The list order is not the id order: bird 7 stands fourth and bird 8 last, which is why
    // tapping 8 first forces a drag and tapping 7 then forces one back or finds it in view.
    EXPECT_EQ(ints(shop["rows"]), (std::vector<int>{1, 5, 2, 7, 3, 4, 6, 8}));
    EXPECT_EQ(shop["selected"].GetInt(), 1);
    EXPECT_EQ(ints(shop["framed"]), std::vector<int>{1});
    EXPECT_FALSE(shop["buy"].GetBool()) << "the chosen bird offers nothing";
    EXPECT_FALSE(shop["play"].GetBool());
    EXPECT_STREQ(s[0]["nav"]["diamondText"].GetString(), "80") << "save redraws the counter";
    EXPECT_FALSE(s[0]["saved"]["Enum_Unlock_Bird_7"].GetBool());
    EXPECT_TRUE(s[0]["alert"].IsNull());
    EXPECT_TRUE(s[0]["confirm"].IsNull());
    EXPECT_TRUE(s[0]["figure"].IsNull());

    EXPECT_EQ(s[1]["shop"]["selected"].GetInt(), 8);
    // Buy is offered although 80 diamonds do not cover the price of 500; the button depends on the
    // bird being locked, not on the balance.
    EXPECT_TRUE(s[1]["shop"]["buy"].GetBool());
    EXPECT_TRUE(s[1]["shop"]["price"].GetBool());
    EXPECT_STREQ(s[1]["shop"]["priceText"].GetString(), "500");

    // The purchase is not made by Btn_Buy itself: this dialog comes first, and Btn_Yes on it
    // spends the diamonds.
    EXPECT_EQ(ints(s[2]["forms"]).front(), 31) << "the unlock dialog on top";
    EXPECT_EQ(s[2]["shop"]["selected"].GetInt(), kKiwi);
    EXPECT_STREQ(s[2]["shop"]["priceText"].GetString(), "80");

    const auto& confirm = s[3]["confirm"];
    ASSERT_TRUE(confirm.IsObject()) << r.out;
    EXPECT_STREQ(confirm["icon"].GetString(), "imgs/birds/bird_7_icon.png");
    // An unlock has no amount to show, so the number is 0 and its label hidden.
    EXPECT_EQ(confirm["number"].GetInt(), 0);
    EXPECT_FALSE(confirm["countShown"].GetBool());
    // 80 - 80 = 0. The counter already agrees while the celebration is still open, unlike after a
    // rating, where it waits for the tap.
    EXPECT_EQ(s[3]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 0);
    EXPECT_TRUE(s[3]["saved"]["Enum_Unlock_Bird_7"].GetBool());
    EXPECT_STREQ(s[3]["nav"]["diamondText"].GetString(), "0");
    EXPECT_TRUE(s[3]["shop"]["play"].GetBool()) << "redrawn under the celebration";
    EXPECT_TRUE(s[3]["shop"]["flag"].GetBool());
    EXPECT_FALSE(s[3]["shop"]["buy"].GetBool());

    EXPECT_TRUE(s[4]["confirm"].IsNull());
    EXPECT_TRUE(s[4]["shop"].IsObject());

    EXPECT_STREQ(s[5]["scene"].GetString(), "game");
    // Play leaves the home scene, and the shop goes with it.
    EXPECT_TRUE(s[5]["shop"].IsNull());
    EXPECT_EQ(s[5]["saved"]["SAVE_ID_INT_FIGHT_BIRD"].GetInt(), kKiwi);
    EXPECT_STREQ(s[5]["figure"].GetString(), "imgs/birds/bird_7_body.png");

    // A relaunch: the unlock and the choice are remembered, on the home screen and in a game.
    auto again = run(data,
                     "wait 2.1\nstate\n"
                     "tap Panel_Start\nwait 0.6\nstate\n");
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    auto t = e2e::stateLines(again.out);
    ASSERT_EQ(t.size(), 2u) << again.out;
    EXPECT_TRUE(t[0]["saved"]["Enum_Unlock_Bird_7"].GetBool());
    EXPECT_EQ(t[0]["saved"]["SAVE_ID_INT_FIGHT_BIRD"].GetInt(), kKiwi);
    EXPECT_STREQ(t[1]["figure"].GetString(), "imgs/birds/bird_7_body.png");
}

TEST(Shop, TheConsoleRefusesWhatItCannotDo) {
    // Eight of these lines must fail: a word for a number, a number too large for an int, 0 for a
    // boolean, an unknown bird, a missing value, an item tapped before the shop is open, an item
    // not in the list, and an item that is not a number. The rest must still work, so an error
    // does not stop the script. The shop is open by 2.4 s, ahead of the help that a fresh folder
    // brings at 3 s.
    auto r = run(e2e::tempDir(),
                 "wait 2.1\n"
                 "save SAVE_ID_INT_DIAMOND lots\n"
                 "save SAVE_ID_INT_DIAMOND 99999999999\n"
                 "save SAVE_ID_BOOL_IS_SOUND_ON 0\n"
                 "save Enum_Unlock_Bird_99 true\n"
                 "save SAVE_ID_INT_DIAMOND\n"
                 "tap item:2\n"
                 "tap Panel_Shop\nwait 0.3\n"
                 "tap item:42\n"
                 "tap item:two\n"
                 "tap item:2\n"
                 "save Enum_Unlock_Bird_2 true\n"
                 "save SAVE_ID_INT_DIAMOND -3\n"
                 "state\n");
    // A failed command shows in the exit status even though later ones succeeded.
    EXPECT_EQ(r.status, 1) << "some commands failed";
    int errors = 0;
    // Searching again from one past each hit finds the next message and cannot return the same one
    // twice.
    for (size_t at = r.out.find("error: "); at != std::string::npos;
         at = r.out.find("error: ", at + 1)) {
        ++errors;
    }
    EXPECT_EQ(errors, 8) << r.out;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 1u) << r.out;
    // The last save wins, and a negative balance is accepted as a valid integer.
    EXPECT_EQ(s[0]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), -3);
    EXPECT_TRUE(s[0]["saved"]["SAVE_ID_BOOL_IS_SOUND_ON"].GetBool()) << "left as it was";
    EXPECT_TRUE(s[0]["saved"]["Enum_Unlock_Bird_2"].GetBool());
    // A refused name must not leave a new key behind in the saved data.
    EXPECT_FALSE(s[0]["saved"].HasMember("Enum_Unlock_Bird_99"));
    // The balance of -3 is stored as it is, but the counter reads 0.
    EXPECT_STREQ(s[0]["nav"]["diamondText"].GetString(), "0");
    // The shop redrew on the save: the bird it shows is now owned.
    EXPECT_EQ(s[0]["shop"]["selected"].GetInt(), 2);
    // Bird 2 was selected while locked and then unlocked by `save`, with no further tap, so Play
    // replacing Buy shows that the save itself caused the redraw.
    EXPECT_TRUE(s[0]["shop"]["play"].GetBool());
    EXPECT_FALSE(s[0]["shop"]["buy"].GetBool());
}
