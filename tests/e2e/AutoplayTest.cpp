#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        v.push_back(line);
    }
    return v;
}

rapidjson::Document parse(const std::string& line) {
    rapidjson::Document d;
    d.Parse(line.c_str());
    EXPECT_FALSE(d.HasParseError()) << line;
    EXPECT_TRUE(d.IsObject()) << line;
    return d;
}

std::vector<std::string> keys(const rapidjson::Value& object) {
    std::vector<std::string> k;
    for (const auto& m : object.GetObject()) {
        k.emplace_back(m.name.GetString());
    }
    return k;
}

e2e::RunResult autoplay(const std::string& games, const std::string& seed,
                        const std::string& dataDir = e2e::tempDir()) {
    // No --headless: the bot needs no display whatever the machine has.
    return e2e::runBramble({"--autoplay", games, "--seed", seed, "--data-dir", dataDir}, "",
                           {"DISPLAY", "WAYLAND_DISPLAY"});
}

TEST(AutoplayE2E, PlaysTheGamesAndPrintsOneLinePerGameAndASummary) {
    const std::string data = e2e::tempDir();
    auto r = autoplay("4", "7", data);
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;

    int total = 0;
    int best = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(out[static_cast<size_t>(i)]);
        auto g = parse(out[static_cast<size_t>(i)]);
        EXPECT_EQ(keys(g),
                  (std::vector<std::string>{"game", "score", "moves", "eliminations", "best_combo",
                                            "barriers_placed", "diamonds_collected"}));
        EXPECT_EQ(g["game"].GetInt(), i + 1);
        const int score = g["score"].GetInt();
        const int moves = g["moves"].GetInt();
        const int eliminations = g["eliminations"].GetInt();
        EXPECT_GE(moves, 1);
        EXPECT_LE(eliminations, moves);
        // No first move can eliminate, and each elimination scores three points at least.
        EXPECT_LT(eliminations, moves);
        EXPECT_GE(score, 3 * eliminations);
        EXPECT_LE(g["best_combo"].GetInt(), eliminations);
        EXPECT_EQ(g["best_combo"].GetInt() == 0, eliminations == 0);
        // A barrier needs at least 12 points scored since the last one (Barrier.json's
        // smallest EveryScore); a diamond is collected by a move onto it.
        EXPECT_LE(g["barriers_placed"].GetInt(), score / 12);
        EXPECT_LE(g["diamonds_collected"].GetInt(), moves);
        total += score;
        best = std::max(best, score);
    }

    auto s = parse(out[4]);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"games", "mean_score", "max_score",
                                                 "moves_per_second", "frames_per_second"}));
    EXPECT_EQ(s["games"].GetInt(), 4);
    EXPECT_NEAR(s["mean_score"].GetDouble(), total / 4.0, 0.005);
    EXPECT_EQ(s["max_score"].GetInt(), best);
    EXPECT_GT(s["moves_per_second"].GetDouble(), 0.0);
    EXPECT_GT(s["frames_per_second"].GetDouble(), s["moves_per_second"].GetDouble());

    // The games were real: the best of them is the saved best score.
    auto after = e2e::runBramble({"--headless", "--data-dir", data, "--script", "-"}, "state\n");
    ASSERT_EQ(after.status, 0) << after.err;
    auto state = parse(lines(after.out).at(0));
    EXPECT_EQ(state["saved"]["SAVE_ID_INT_MOST_SCORE"].GetInt(), best);
}

TEST(AutoplayE2E, TheSameSeedPlaysTheSameGames) {
    auto a = autoplay("3", "11");
    auto b = autoplay("3", "11");
    auto c = autoplay("3", "12");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(c.status, 0) << c.err;
    auto la = lines(a.out);
    auto lb = lines(b.out);
    auto lc = lines(c.out);
    ASSERT_EQ(la.size(), 4u);
    ASSERT_EQ(lb.size(), 4u);
    ASSERT_EQ(lc.size(), 4u);
    // Every game line; the summary's rates are wall-clock figures.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(la[i], lb[i]) << i;
    }
    EXPECT_NE(std::vector<std::string>(la.begin(), la.begin() + 3),
              std::vector<std::string>(lc.begin(), lc.begin() + 3));
}

// The seeded games recorded before the rules moved out of the play screen: any change to the
// rules, to the order of the game's random draws or to the bot shows up here as a changed game.
TEST(AutoplayE2E, TheSeededGamesComeOutAsRecorded) {
    const auto expected = e2e::recordedGames();
    ASSERT_EQ(expected.size(), 20u) << "missing recorded games";

    auto r = autoplay("20", "11");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 21u) << r.out;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out[i], expected[i]) << "game " << i + 1;
    }
}

TEST(AutoplayE2E, ARefusedCountIsAnErrorOfTheCommandLine) {
    for (const char* n : {"0", "-1", "x", "1000001"}) {
        auto r = e2e::runBramble({"--autoplay", n, "--data-dir", e2e::tempDir()});
        EXPECT_EQ(r.status, 2) << n;
        EXPECT_NE(r.err.find("--autoplay wants a number of games"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    const struct {
        std::vector<std::string> args;
        const char* error;
    } levels[] = {
        {{"--autoplay", "1", "--bot-level", "clever"},
         "--bot-level wants greedy, careful or expert, got 'clever'"},
        {{"--autoplay", "1", "--bot-level"}, "--bot-level"},
        {{"--bot-level", "careful"}, "--bot-level goes with --autoplay"},
    };
    for (const auto& c : levels) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", e2e::tempDir()});
        auto r = e2e::runBramble(args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// With a level the greedy bot plays the recorded games, its lines going on with the balance
// figures.
TEST(AutoplayE2E, TheGreedyLevelIsTheBotAsRecorded) {
    const auto expected = e2e::recordedGames();
    ASSERT_GE(expected.size(), 3u);
    auto r = e2e::runBramble(
        {"--autoplay", "3", "--seed", "11", "--bot-level", "greedy", "--data-dir", e2e::tempDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    for (size_t i = 0; i < 3; ++i) {
        const std::string prefix = expected[i].substr(0, expected[i].size() - 1) + ",";
        EXPECT_EQ(out[i].rfind(prefix + "\"level\":\"greedy\",", 0), 0u) << out[i];
        auto g = parse(out[i]);
        EXPECT_EQ(g["steps_back"].GetInt(), 0);
    }
    EXPECT_STREQ(parse(out[3])["level"].GetString(), "greedy");
}

// The careful and expert players play the real game to its end, the same game for a seed, and
// score more than the greedy bot on the same seed. (One game each: under the sanitizers a
// careful game of a few hundred moves takes half a minute.)
TEST(AutoplayE2E, StrongerLevelsPlayTheSameGamesForASeedAndScoreMore) {
    const auto play = [](const char* level) {
        auto r = e2e::runBramble({"--autoplay", "1", "--seed", "11", "--bot-level", level,
                                  "--data-dir", e2e::tempDir()});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto out = lines(r.out);
        EXPECT_EQ(out.size(), 2u) << r.out;
        return out.empty() ? std::string("{}") : out[0];
    };
    const int greedyScore = parse(play("greedy"))["score"].GetInt();
    const std::string expert = play("expert");
    EXPECT_EQ(play("expert"), expert) << "the same seed, the same game";
    for (const std::string& line : {play("careful"), expert}) {
        SCOPED_TRACE(line.substr(0, 200));
        auto g = parse(line);
        EXPECT_GT(g["score"].GetInt(), greedyScore);
        // Every barrier placed is counted once with its score; none breaks before it is placed.
        EXPECT_EQ(static_cast<int>(g["barriers_placed_at"].Size()), g["barriers_placed"].GetInt());
        EXPECT_LE(g["barriers_broken_at"].Size(), g["barriers_placed_at"].Size());
        int runs = 0;
        int longest = 0;
        for (const auto& c : g["combos"].GetArray()) {
            runs += c.GetInt();
            longest = std::max(longest, c.GetInt());
        }
        EXPECT_EQ(runs, g["eliminations"].GetInt());
        EXPECT_EQ(longest, g["best_combo"].GetInt());
        EXPECT_GE(g["energy_end"].GetInt(), 0);
        EXPECT_LE(g["energy_end"].GetInt(), 5);
        EXPECT_EQ(g["steps_back"].GetInt() > 0, std::string(g["level"].GetString()) == "expert");
    }
}

}  // namespace
