// The monkey in the test run: a minute of random real input on a few seeds, under the
// sanitizers, must end with its summary and not a report.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/Run.h"

namespace {

rapidjson::Document lastJson(const std::string& out) {
    auto lines = e2e::stateLines(out);
    rapidjson::Document d;
    if (!lines.empty()) {
        d.CopyFrom(lines.back(), d.GetAllocator());
    }
    return d;
}

class MonkeyRun : public ::testing::TestWithParam<int> {};

TEST_P(MonkeyRun, AMinuteOfRandomInputKeepsEveryInvariant) {
    const std::string seed = std::to_string(GetParam());
    const auto run =
        e2e::runBramble({"--monkey", "60", "--seed", seed, "--data-dir", e2e::tempDir()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto summary = lastJson(run.out);
    ASSERT_TRUE(summary.IsObject()) << run.out;
    EXPECT_STREQ(summary["monkey"].GetString(), "done");
    EXPECT_EQ(summary["seed"].GetUint(), static_cast<unsigned>(GetParam()));
    EXPECT_GE(summary["seconds"].GetDouble(), 60.0);
    EXPECT_GT(summary["events"].GetUint64(), 50u);
    EXPECT_GE(summary["scenes"].Size(), 2u) << "the monkey reached past the logo";
    EXPECT_EQ(summary["screens"].GetUint64(), summary["scenes"].Size() + summary["forms"].Size());
    // A game counts when its game-over dialog (window 37) is reached.
    bool gameOverSeen = false;
    for (const auto& id : summary["forms"].GetArray()) {
        gameOverSeen = gameOverSeen || id.GetInt() == 37;
    }
    EXPECT_EQ(summary["games"].GetInt() > 0, gameOverSeen) << summary["games"].GetInt();
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyRun, ::testing::Values(1, 2, 3, 4));

// The same seed gives the same run, and its command log replays it through the console.
TEST(Monkey, ASeedRepeatsTheRunAndItsLogReplaysIt) {
    const std::string dir = e2e::tempDir();
    const std::string log = dir + "/monkey.txt";
    const auto a = e2e::runBramble(
        {"--monkey", "20", "--seed", "5", "--data-dir", dir + "/a", "--monkey-log", log});
    const auto b = e2e::runBramble({"--monkey", "20", "--seed", "5", "--data-dir", dir + "/b"});
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_EQ(a.out, b.out);
    std::ifstream in(log);
    std::stringstream commands;
    commands << in.rdbuf();
    ASSERT_FALSE(commands.str().empty());
    const auto summary = lastJson(a.out);
    ASSERT_TRUE(summary.IsObject()) << a.out;
    const auto replay = e2e::runBramble(
        {"--headless", "--seed", "5", "--clock", std::to_string(summary["clock"].GetInt64()),
         "--data-dir", dir + "/c", "--script", "-"},
        commands.str() + "state\n");
    const auto played = lastJson(replay.out);
    ASSERT_TRUE(played.IsObject()) << replay.out;
    // The replay ends where the monkey did: the same game time.
    EXPECT_NEAR(played["t"].GetDouble(), summary["seconds"].GetDouble(), 1.0 / 30);
}

TEST(Monkey, BadArgumentsAreRefused) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--monkey"}, {"--monkey", "0"}, {"--monkey", "ten"}, {"--monkey-log", ""}}) {
        const auto run = e2e::runBramble(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.err.find("bramble: "), std::string::npos);
    }
}

}  // namespace
