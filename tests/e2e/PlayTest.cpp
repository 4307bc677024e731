#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

std::vector<rapidjson::Document> states(const std::string& out) {
    std::vector<rapidjson::Document> docs;
    for (const std::string& line : e2e::jsonLines(out)) {
        rapidjson::Document d;
        d.Parse(line.c_str());
        EXPECT_FALSE(d.HasParseError()) << line;
        docs.push_back(std::move(d));
    }
    return docs;
}

std::vector<int> ints(const rapidjson::Value& array) {
    std::vector<int> v;
    for (const auto& x : array.GetArray()) {
        v.push_back(x.GetInt());
    }
    return v;
}

std::vector<std::string> strings(const rapidjson::Value& array) {
    std::vector<std::string> v;
    for (const auto& x : array.GetArray()) {
        v.emplace_back(x.GetString());
    }
    return v;
}

// The cells of the group a landing closes, worked out here from the rule (orthogonal
// neighbours of one colour, the landing cell painted first), not taken from the game.
std::vector<std::vector<int>> groupOf(std::vector<std::string> tiles, int x, int y, char colour) {
    tiles[static_cast<size_t>(y)][static_cast<size_t>(x)] = colour;
    std::vector<std::vector<int>> group, todo = {{x, y}};
    std::vector<std::string> seen = tiles;
    seen[static_cast<size_t>(y)][static_cast<size_t>(x)] = '*';
    while (!todo.empty()) {
        const std::vector<int> c = todo.back();
        todo.pop_back();
        group.push_back(c);
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : d) {
            const int nx = c[0] + step[0], ny = c[1] + step[1];
            if (ny < 0 || ny >= static_cast<int>(tiles.size()) || nx < 0 ||
                nx >= static_cast<int>(tiles[0].size())) {
                continue;
            }
            char& mark = seen[static_cast<size_t>(ny)][static_cast<size_t>(nx)];
            if (mark == colour) {
                mark = '*';
                todo.push_back({nx, ny});
            }
        }
    }
    return group;
}

std::vector<std::vector<int>> cells(const rapidjson::Value& array) {
    std::vector<std::vector<int>> v;
    for (const auto& x : array.GetArray()) {
        v.push_back(ints(x));
    }
    return v;
}

// Seed 3 puts the bird on (3, 3) carrying colour 3. The walk goes round the cell (3, 3) and
// closes a group of three on (4, 3); a diagonal tap in between is only a click.
const std::string kWalk =
    "state\n"
    "cell 3 4\nstate\n"
    "cell 2 4\nstate\n"
    "cell 2 3\nstate\n"
    "cell 2 2\nstate\n"
    "cell 3 2\nstate\n"
    "cell 4 3\nstate\n"  // diagonal from (3, 2)
    "cell 4 2\nstate\n"
    "cell 4 3\nstate\n";

// Launch shows the logo, then the home screen; the start button leads to the board. A state
// taken on arrival empties the effects list of the logo's jingle and the start button's click,
// and is then dropped from the output.
const std::string kToTheBoard = "wait 2.1\ntap Panel_Start\nwait 0.6\nstate\n";

e2e::RunResult fromTheBoard(e2e::RunResult r) {
    const size_t end = r.out.find('\n');
    r.out.erase(0, end == std::string::npos ? r.out.size() : end + 1);
    return r;
}

e2e::RunResult walk(const std::string& size) {
    return fromTheBoard(e2e::runBramble({"--headless", "--data-dir", e2e::tempDir(), "--seed", "3",
                                         "--size", size, "--script", "-"},
                                        kToTheBoard + kWalk));
}

TEST(PlayE2E, CellTapsPlayASeededGame) {
    auto r = walk("640x960");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    auto s = states(r.out);
    ASSERT_EQ(s.size(), 9u) << r.out;
    for (const auto& d : s) {
        EXPECT_STREQ(d["scene"].GetString(), "game");
    }

    const auto& start = s[0]["play"];
    ASSERT_TRUE(start.IsObject());
    EXPECT_EQ(start["cols"].GetInt(), 7);
    EXPECT_EQ(start["rows"].GetInt(), 9);
    EXPECT_EQ(strings(start["tiles"]), std::vector<std::string>(9, "0000000"));
    // One of the three cells around the middle each way; the walk below starts where this
    // seed puts the bird.
    const std::vector<int> bird0 = ints(start["bird"]);
    EXPECT_TRUE(bird0[0] >= 2 && bird0[0] <= 4 && bird0[1] >= 3 && bird0[1] <= 5);
    ASSERT_EQ(bird0, (std::vector<int>{3, 3})) << "the walk is laid out from this start";
    EXPECT_EQ(start["score"].GetInt(), 0);
    EXPECT_EQ(start["energy"].GetInt(), 0);
    EXPECT_TRUE(start["steps"].GetArray().Empty());
    EXPECT_TRUE(start["diamonds"].GetArray().Empty());
    EXPECT_TRUE(start["barriers"].GetArray().Empty());

    // Every accepted move: a click and a jump, the bird on the cell, that cell painted with the
    // colour carried before (and a group of three or more of it blanked and scored), and the
    // cell left behind as the newest footprint.
    const std::vector<std::vector<int>> to = {{3, 4}, {2, 4}, {2, 3}, {2, 2},
                                              {3, 2}, {3, 2}, {4, 2}, {4, 3}};
    int eliminations = 0;
    size_t steps = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& before = s[i]["play"];
        const auto& after = s[i + 1]["play"];
        if (i == 5) {
            // (4, 3) is diagonal from (3, 2): a click and nothing else.
            EXPECT_EQ(ints(s[i + 1]["effects"]), (std::vector<int>{17}));
            EXPECT_TRUE(after == before);
            continue;
        }
        EXPECT_EQ(ints(after["bird"]), to[i]);
        const char colour = static_cast<char>('0' + before["color"].GetInt());
        std::vector<std::string> expected = strings(before["tiles"]);
        const auto group = groupOf(expected, to[i][0], to[i][1], colour);
        const bool eliminates = group.size() >= 3;
        expected[static_cast<size_t>(to[i][1])][static_cast<size_t>(to[i][0])] = colour;
        for (const auto& c : eliminates ? group : decltype(group){}) {
            expected[static_cast<size_t>(c[1])][static_cast<size_t>(c[0])] = '0';
        }
        EXPECT_EQ(strings(after["tiles"]), expected);
        EXPECT_EQ(ints(s[i + 1]["effects"]),
                  eliminates ? (std::vector<int>{17, 6, 8}) : (std::vector<int>{17, 6}));
        const int combo = eliminates ? before["combo"].GetInt() + 1 : 0;
        EXPECT_EQ(after["combo"].GetInt(), combo);
        EXPECT_EQ(
            after["score"].GetInt(),
            before["score"].GetInt() + (eliminates ? static_cast<int>(group.size()) * combo : 0));
        eliminations += eliminates ? 1 : 0;
        steps = std::min<size_t>(steps + 1, 5);
        ASSERT_EQ(after["steps"].Size(), steps);
        EXPECT_EQ(ints(after["steps"][static_cast<rapidjson::SizeType>(steps - 1)]),
                  ints(before["bird"]));
    }
    // This seed's walk ends on a group, so the elimination path above was taken.
    EXPECT_EQ(eliminations, 1);
    const auto& last = s[8]["play"];
    EXPECT_EQ(last["eliminateCount"].GetInt(), eliminations);
    EXPECT_EQ(last["scoreSinceBarrier"].GetInt(), last["score"].GetInt());
    EXPECT_EQ(cells(last["steps"]),
              (std::vector<std::vector<int>>{{2, 4}, {2, 3}, {2, 2}, {3, 2}, {4, 2}}));
}

TEST(PlayE2E, TheSameSeedPlaysTheSameGameOnEveryScreen) {
    auto a = walk("640x960");
    auto b = walk("640x960");
    auto c = walk("480x960");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(c.status, 0) << c.err;
    auto sa = states(a.out);
    auto sb = states(b.out);
    auto sc = states(c.out);
    ASSERT_EQ(sa.size(), 9u);
    ASSERT_EQ(sb.size(), 9u);
    ASSERT_EQ(sc.size(), 9u);
    for (size_t i = 0; i < sa.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sa[i]["play"] == sb[i]["play"]);
        // A taller screen moves the board, not the game.
        EXPECT_TRUE(sa[i]["play"] == sc[i]["play"]);
    }
}

TEST(PlayE2E, CellRefusesWhatIsNotACellOfAPlayScreen) {
    auto r = fromTheBoard(e2e::runBramble(
        {"--headless", "--data-dir", e2e::tempDir(), "--seed", "3", "--script", "-"},
        kToTheBoard + "cell 7 0\ncell 0 9\ncell -1 2\ncell 1\ncell a b\ncell 0 0\nstate\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error: cell (7, 0) is off the 7x9 board"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error: cell (0, 9) is off the 7x9 board"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error: cell (-1, 2) is off the 7x9 board"), std::string::npos) << r.out;
    size_t usage = 0;
    for (size_t at = r.out.find("error: usage: cell COLUMN ROW"); at != std::string::npos;
         at = r.out.find("error: usage: cell COLUMN ROW", at + 1)) {
        ++usage;
    }
    EXPECT_EQ(usage, 2u) << r.out;
    auto s = states(r.out);
    ASSERT_EQ(s.size(), 1u);
    // A far cell is only a click.
    EXPECT_EQ(ints(s[0]["effects"]), (std::vector<int>{17}));

    // Without a play screen there is no board to tap and nothing to report.
    auto none = e2e::runBramble({"--headless", "--data-dir", e2e::tempDir(), "--view-layout",
                                 "ui/UI_Home.csb", "--script", "-"},
                                "cell 0 0\nstate\n");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("error: no play screen"), std::string::npos) << none.out;
    auto sn = states(none.out);
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_TRUE(sn[0]["play"].IsNull());
}

// `where cell C R` tells a tool that clicks for real (the browser test) where `cell C R`
// touches: a finger put down and lifted there makes the same move.
TEST(PlayE2E, WhereCellIsThePointCellTouches) {
    const std::vector<std::string> args = {
        "--headless", "--data-dir", e2e::tempDir(), "--seed", "3", "--script", "-"};
    auto asked = fromTheBoard(e2e::runBramble(args, kToTheBoard + "where cell 3 4\n"));
    ASSERT_EQ(asked.status, 0) << asked.err << asked.out;
    rapidjson::Document p;
    p.Parse(asked.out.c_str());
    ASSERT_TRUE(!p.HasParseError() && p.IsObject() && p["x"].IsNumber() && p["y"].IsNumber())
        << asked.out;
    const std::string x = std::to_string(p["x"].GetDouble());
    const std::string y = std::to_string(p["y"].GetDouble());

    auto byPoint = fromTheBoard(e2e::runBramble(
        args, kToTheBoard + "drag " + x + " " + y + " " + x + " " + y + " 0\nstate\n"));
    auto byCell = fromTheBoard(e2e::runBramble(args, kToTheBoard + "cell 3 4\nstate\n"));
    auto a = states(byPoint.out);
    auto b = states(byCell.out);
    ASSERT_EQ(a.size(), 1u) << byPoint.err << byPoint.out;
    ASSERT_EQ(b.size(), 1u) << byCell.err << byCell.out;
    EXPECT_EQ(ints(a[0]["play"]["bird"]), (std::vector<int>{3, 4}));
    EXPECT_TRUE(a[0]["play"] == b[0]["play"]);

    // The board's errors are those of `cell`; a name is still a widget's name.
    auto bad = fromTheBoard(
        e2e::runBramble(args, kToTheBoard + "where cell 7 0\nwhere cell 1\nwhere Nothing\n"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("error: cell (7, 0) is off the 7x9 board"), std::string::npos)
        << bad.out;
    EXPECT_NE(bad.out.find("error: usage: where cell COLUMN ROW"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("error: no visible widget named 'Nothing'"), std::string::npos)
        << bad.out;
}

}  // namespace
