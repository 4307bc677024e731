// The settings and help dialogs of the real program, through the console: what `state` shows of
// them, the links a headless run notes instead of opening, the sound switch across a restart and
// a kill right after a reward.
#include <gtest/gtest.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

// The first visit opens the help by itself 1 s after the home screen; these close it first.
const char* const kPastTheFirstHelp = "wait 3.2\ntap Btn_Close\nwait 0.35\n";
// Needs an uncovered home screen, so it follows either kPastTheFirstHelp or a plain wait on a data
// folder that has been played before.
const char* const kOpenSettings = "tap Btn_Set\nwait 0.3\n";

// Each call is a complete launch that has ended by the time it returns. Calling it twice with one
// data folder is therefore a restart, with only the saved files carried over.
e2e::RunResult play(const std::string& dataDir, const std::string& script) {
    return e2e::runBramble({"--headless", "--data-dir", dataDir, "--script", "-"}, script);
}

// Copies the entries out so that whole lists can be compared, order and length included. Each
// entry has to be a JSON string.
std::vector<std::string> strings(const rapidjson::Value& array) {
    std::vector<std::string> out;
    for (const auto& v : array.GetArray()) {
        out.emplace_back(v.GetString());
    }
    return out;
}

// An `xdg-open` first on PATH that notes what it is asked to open: a browser or a mail client
// started by the program would show up in `links()`.
class BrowserTrap {
public:
    // The script appends its first argument as one line to `links`. Putting its folder in front of
    // the old PATH makes it win over a real xdg-open, while /bin/sh and the other tools are still
    // found.
    BrowserTrap() : dir_(e2e::tempDir()) {
        const std::string script = dir_ + "/xdg-open";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it can be run.
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> \"" << dir_ << "/links\"\n";
        // A file created through ofstream has no execute permission, and a PATH lookup would pass
        // over it.
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        saved_ = path != nullptr ? path : "";
        setenv("PATH", (dir_ + ":" + saved_).c_str(), 1);
    }
    // PATH belongs to the whole test program, so later tests would otherwise go on launching with
    // this trap in front.
    ~BrowserTrap() { setenv("PATH", saved_.c_str(), 1); }
    // The file exists only once the script has run; until then readFile finds nothing and the
    // answer is an empty string.
    std::string links() const { return e2e::readFile(dir_ + "/links"); }

private:
    std::string dir_;
    std::string saved_;
};

}  // namespace

// One launch rates, shares and goes back, with a `state` after each step. Each credit is checked
// twice, in the saved number and in the counter on screen, because the counter follows only when
// the confirmation has been tapped away.
TEST(SettingsE2E, RateAndShareShowInStateAndAHeadlessRunOpensNothing) {
    // Has to stand before play(), since the child takes its environment from this process at the
    // moment it is forked.
    BrowserTrap trap;
    // States 0 to 5: settings open, rate credited, its confirmation dismissed, share credited, the
    // same moment asked again, and settings closed. The taps at 320 480 hit no named button; they
    // dismiss the confirmation, without which the next button would stay covered.
    auto r = play(e2e::tempDir(), std::string(kPastTheFirstHelp) + kOpenSettings +
                                      "state\n"
                                      "tap Btn_Rate\nwait 0.6\nstate\n"
                                      "tap 320 480\nwait 0.3\nstate\n"
                                      "tap Btn_Share\nwait 0.6\nstate\n"
                                      "state\n"
                                      "tap 320 480\nwait 0.3\n"
                                      "tap Btn_Back\nwait 0.3\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    // Stops the test here on a short answer, as indexing past the end below would be undefined.
    ASSERT_EQ(s.size(), 6u) << r.out;

    const auto& before = s[0]["settings"];
    ASSERT_TRUE(before.IsObject()) << r.out;
    EXPECT_TRUE(before["soundOn"].GetBool());
    EXPECT_STREQ(before["soundButton"].GetString(), "on");
    EXPECT_TRUE(before["rateMark"].GetBool());
    EXPECT_TRUE(before["shareMark"].GetBool());
    // 34 is the settings dialog's id; it is at the front of `forms` again once the confirmation is
    // gone.
    EXPECT_EQ(s[0]["nav"]["currentDialog"].GetInt(), 34);
    EXPECT_TRUE(s[0]["opened"].GetArray().Empty());

    // 0.6 s after the press: credited, and the +10 confirmation on top.
    EXPECT_FALSE(s[1]["settings"]["rateMark"].GetBool());
    EXPECT_TRUE(s[1]["settings"]["shareMark"].GetBool());
    EXPECT_EQ(s[1]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 10);
    EXPECT_TRUE(s[1]["saved"]["SAVE_ID_BOOL_HAD_RATE"].GetBool());
    // `forms` lists the topmost form first, and 32 is the confirmation lying over the settings.
    EXPECT_EQ(s[1]["forms"][0].GetInt(), 32);
    EXPECT_STREQ(s[1]["nav"]["diamondText"].GetString(), "0") << "until it is tapped away";
    EXPECT_EQ(
        strings(s[1]["opened"]),
        std::vector<std::string>{"https://play.google.com/store/apps/details?id=mossowl.bramble"});
    EXPECT_EQ(s[2]["forms"][0].GetInt(), 34);
    EXPECT_STREQ(s[2]["nav"]["diamondText"].GetString(), "10");
    EXPECT_EQ(s[2]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 10) << "credited once";

    EXPECT_FALSE(s[3]["settings"]["shareMark"].GetBool());
    // 10 for the rating and 10 for sharing; the counter reaches 20 in the last state, after the
    // second confirmation is dismissed.
    EXPECT_EQ(s[3]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 20);
    const auto mail = strings(s[3]["opened"]);
    ASSERT_EQ(mail.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the body's wording open.
    EXPECT_EQ(mail[0].rfind("mailto:?subject=Bramble&body=", 0), 0u) << mail[0];
    EXPECT_EQ(mail[0].find(' '), std::string::npos) << "URL-encoded as it would be opened";
    // Answering `state` empties the list, which is why state 3 held the mail link alone and not
    // the store link from before.
    EXPECT_TRUE(s[4]["opened"].GetArray().Empty()) << "only what was asked since the last state";

    EXPECT_TRUE(s[5]["settings"].IsNull()) << "closed by the menu's back button";
    EXPECT_STREQ(s[5]["nav"]["diamondText"].GetString(), "20");
    EXPECT_EQ(trap.links(), "") << "no browser or mail client was started";
}

// The first launch turns the sound off and the second must find it off in three places: the music,
// the saved flag and the button. `music` is null while nothing plays.
TEST(SettingsE2E, SoundSwitchSurvivesARestart) {
    const std::string dir = e2e::tempDir();
    auto first =
        play(dir, std::string(kPastTheFirstHelp) + kOpenSettings + "tap Btn_SoundOn\nstate\n");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    auto a = e2e::stateLines(first.out);
    ASSERT_EQ(a.size(), 1u) << first.out;
    EXPECT_FALSE(a[0]["settings"]["soundOn"].GetBool());
    EXPECT_STREQ(a[0]["settings"]["soundButton"].GetString(), "off");
    EXPECT_TRUE(a[0]["music"].IsNull());

    // No help to close this time, because it opens by itself only on the first visit. State 0 is
    // taken before the settings open, so the silence comes from the saved flag and not from the
    // dialog.
    auto second = play(dir, std::string("wait 4\nstate\n") + kOpenSettings + "state\n");
    ASSERT_EQ(second.status, 0) << second.err;
    auto b = e2e::stateLines(second.out);
    ASSERT_EQ(b.size(), 2u) << second.out;
    EXPECT_TRUE(b[0]["music"].IsNull()) << "the home music stays off after a restart";
    EXPECT_FALSE(b[0]["saved"]["SAVE_ID_BOOL_IS_SOUND_ON"].GetBool());
    EXPECT_STREQ(b[1]["settings"]["soundButton"].GetString(), "off");
}

// The player kills the game the moment the reward has been given: the next launch has the
// diamonds and the flag, and a second rating gives nothing more.
TEST(SettingsE2E, AKillRightAfterTheRewardLosesNothing) {
    const std::string dir = e2e::tempDir();
    // play() returns only after the program has ended; here it must still be alive, with its input
    // open, when the signal arrives.
    const e2e::Spawned program =
        e2e::spawnBramble({"--headless", "--data-dir", dir, "--script", "-"}, dir + "/stderr.txt");
    ASSERT_GT(program.pid, 0);
    // The reward is given 0.5 s after the press; the state after it is the last thing read.
    const std::string script =
        std::string(kPastTheFirstHelp) + kOpenSettings + "tap Btn_Rate\nwait 0.5\nstate\n";
    // The script is far smaller than a pipe's buffer, so a single write takes all of it.
    ASSERT_EQ(write(program.in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    std::string got;
    // An answer may arrive in pieces, so reading goes on until a full line is there.
    while (got.find('\n') == std::string::npos) {
        pollfd p = {program.out, POLLIN, 0};
        // At most a minute per wait, so a program that hangs fails the test instead of blocking
        // it.
        ASSERT_EQ(poll(&p, 1, 60000), 1) << "no state from the program";
        char buf[4096];
        const ssize_t n = read(program.out, buf, sizeof buf);
        ASSERT_GT(n, 0) << got;
        got.append(buf, static_cast<size_t>(n));
    }
    // SIGKILL can't be caught, so no shutdown code gets to save anything: what the next launch
    // finds was written before this point.
    kill(program.pid, SIGKILL);
    int status = 0;
    waitpid(program.pid, &status, 0);
    // Closed only after the kill. An earlier close would show the program the end of its input,
    // and it might exit by itself, which the WIFSIGNALED check would reject.
    close(program.in);
    close(program.out);
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed while it waited for the next command";
    auto killed = e2e::stateLines(got);
    ASSERT_EQ(killed.size(), 1u) << got;
    ASSERT_EQ(killed[0]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 10) << "the reward was given";

    // State 0 is the home screen, state 1 the opened settings, state 2 follows a second press on
    // rate. Its 1 s wait is twice the 0.5 s a reward takes, so a wrongly repeated one would show.
    auto after = play(dir, std::string("wait 2.5\nstate\n") + kOpenSettings +
                               "state\ntap Btn_Rate\nwait 1\nstate\n");
    ASSERT_EQ(after.status, 0) << after.err;
    auto s = e2e::stateLines(after.out);
    ASSERT_EQ(s.size(), 3u) << after.out;
    EXPECT_EQ(s[0]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 10);
    EXPECT_TRUE(s[0]["saved"]["SAVE_ID_BOOL_HAD_RATE"].GetBool());
    EXPECT_STREQ(s[0]["nav"]["diamondText"].GetString(), "10");
    // The first-visit flag survived the kill as well; otherwise the help would open and cover the
    // buttons tapped here.
    EXPECT_FALSE(s[0]["saved"]["SAVE_ID_BOOL_FIRST_ENTER_GAME"].GetBool());
    EXPECT_FALSE(s[1]["settings"]["rateMark"].GetBool());
    EXPECT_EQ(s[2]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 10) << "no second reward";
}

TEST(SettingsE2E, HelpGreetsAFreshInstallationOnceAndTakesTheBackKey) {
    const std::string dir = e2e::tempDir();
    auto r = play(dir,
                  "wait 2.95\nstate\n"
                  "wait 0.1\nstate\n"
                  "key back\nwait 0.1\nstate\n"
                  "tap Btn_Close\nwait 0.35\nstate\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto s = e2e::stateLines(r.out);
    ASSERT_EQ(s.size(), 4u) << r.out;
    // Keeps the order, front to back, so the comparisons check what lies on top as well as which
    // forms are open.
    const auto forms = [](const rapidjson::Value& v) {
        std::vector<int> ids;
        for (const auto& id : v.GetArray()) {
            ids.push_back(id.GetInt());
        }
        return ids;
    };
    EXPECT_EQ(forms(s[0]["forms"]), (std::vector<int>{3, 1}));
    EXPECT_EQ(forms(s[1]["forms"]), (std::vector<int>{39, 3, 1})) << "1 s after the home screen";
    // The back key neither closes the help nor puts anything over it; the list is the same as
    // before the key.
    EXPECT_EQ(forms(s[2]["forms"]), (std::vector<int>{39, 3, 1})) << "no exit dialog over it";
    EXPECT_EQ(forms(s[3]["forms"]), (std::vector<int>{3, 1}));

    // 5 s is well past the 3 s at which a first visit shows the help, so its absence isn't just a
    // matter of looking too early.
    auto again = play(dir, "wait 5\nstate\n");
    ASSERT_EQ(again.status, 0) << again.err;
    auto t = e2e::stateLines(again.out);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(forms(t[0]["forms"]), (std::vector<int>{3, 1})) << "once per installation";
}
