#include <gtest/gtest.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/Run.h"

namespace {

// A live console session with the real program: a command goes in, and the `state` that follows
// it comes back before the next command is chosen.
class Session {
public:
    explicit Session(const std::vector<std::string>& args)
        : errFile_(e2e::tempDir() + "/stderr.txt") {
        const e2e::Spawned p = e2e::spawnBramble(args, errFile_);
        pid_ = p.pid;
        in_ = p.in;
        out_ = p.out;
    }
    ~Session() { finish(); }

    // Runs the commands (one a line), then `state`; the state's JSON, or null on failure.
    std::optional<rapidjson::Document> state(const std::string& commands = "") {
        const std::string text = commands + (commands.empty() ? "" : "\n") + "state\n";
        if (in_ < 0 || write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            return std::nullopt;
        }
        while (true) {
            std::string line;
            if (!readLine(line)) {
                return std::nullopt;
            }
            if (line.rfind("error:", 0) == 0) {
                errors.push_back(line);
                continue;
            }
            rapidjson::Document d;
            d.Parse(line.c_str());
            if (d.HasParseError() || !d.IsObject()) {
                return std::nullopt;
            }
            return d;
        }
    }

    // Ends the script; the program's exit status.
    int finish() {
        if (pid_ <= 0) {
            return status_;
        }
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
        std::string rest;
        while (readLine(rest)) {
        }
        close(out_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    std::vector<std::string> errors;

private:
    bool readLine(std::string& line) {
        while (true) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            pollfd p = {out_, POLLIN, 0};
            // A minute of silence is a hung program, not a slow one.
            if (poll(&p, 1, 60000) <= 0) {
                return false;
            }
            char buf[4096];
            const ssize_t got = read(out_, buf, sizeof buf);
            if (got <= 0) {
                return false;
            }
            buffer_.append(buf, static_cast<size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string buffer_;
    std::string errFile_;
};

struct Cell {
    int x;
    int y;
    bool operator==(const Cell&) const = default;
    bool operator<(const Cell& o) const { return y != o.y ? y < o.y : x < o.x; }
};

std::vector<Cell> cells(const rapidjson::Value& a) {
    std::vector<Cell> v;
    for (const auto& c : a.GetArray()) {
        v.push_back({c[0].GetInt(), c[1].GetInt()});
    }
    return v;
}

// The board of a `play` field, and the player's choice of move on it.
struct Board {
    explicit Board(const rapidjson::Value& play)
        : cols(play["cols"].GetInt()), rows(play["rows"].GetInt()) {
        for (const auto& row : play["tiles"].GetArray()) {
            tiles.emplace_back(row.GetString());
        }
        for (const auto& b : play["barriers"].GetArray()) {
            barriers.insert({b[0].GetInt(), b[1].GetInt()});
        }
        bird = {play["bird"][0].GetInt(), play["bird"][1].GetInt()};
        color = play["color"].GetInt();
    }
    char at(Cell c) const { return tiles[static_cast<size_t>(c.y)][static_cast<size_t>(c.x)]; }
    bool onBoard(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < cols && c.y < rows; }
    bool isFree(Cell c) const { return onBoard(c) && at(c) == '0' && barriers.count(c) == 0; }
    std::vector<Cell> around(Cell c) const {
        std::vector<Cell> v;
        for (Cell n :
             {Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}, Cell{c.x - 1, c.y}, Cell{c.x + 1, c.y}}) {
            if (onBoard(n)) {
                v.push_back(n);
            }
        }
        return v;
    }
    int groupIfLanded(Cell target) const {
        std::set<Cell> seen;
        std::vector<Cell> open = {target};
        const char carried = static_cast<char>('0' + color);
        while (!open.empty()) {
            Cell c = open.back();
            open.pop_back();
            if (seen.count(c) != 0 || (!(c == target) && at(c) != carried)) {
                continue;
            }
            seen.insert(c);
            for (Cell n : around(c)) {
                open.push_back(n);
            }
        }
        return static_cast<int>(seen.size());
    }
    // The biggest elimination, else the first free neighbour; none when boxed in.
    std::optional<Cell> choose() const {
        std::optional<Cell> best;
        int bestGroup = 0;
        for (Cell n : around(bird)) {
            if (!isFree(n)) {
                continue;
            }
            const int g = groupIfLanded(n);
            if (!best || (g >= 3 && g > bestGroup)) {
                best = n;
                bestGroup = g >= 3 ? g : 0;
            }
        }
        return best;
    }

    int cols;
    int rows;
    std::vector<std::string> tiles;
    std::set<Cell> barriers;
    Cell bird{};
    int color = 0;
};

Cell birdOf(const rapidjson::Document& s) {
    return {s["play"]["bird"][0].GetInt(), s["play"]["bird"][1].GetInt()};
}

class LoopE2E : public ::testing::Test {
protected:
    // Plays moves until the game-over dialog is up; the state showing it. On the way, once, the
    // energy button is held for one step back as soon as there is energy and two footprints.
    rapidjson::Document playToTheEnd(Session& s, rapidjson::Document st) {
        for (int moves = 0; moves < 2000 && st["gameover"].IsNull(); ++moves) {
            const auto& play = st["play"];
            if (!heldOnce && play["energy"].GetInt() >= 1 && play["steps"].Size() >= 2) {
                st = holdOneStep(s, std::move(st));
                continue;
            }
            Board board(play);
            auto move = board.choose();
            auto next = move ? s.state("cell " + std::to_string(move->x) + " " +
                                       std::to_string(move->y) + "\nwait 0.3")
                             : s.state("wait 1.5");
            if (!next) {
                ADD_FAILURE() << "the program stopped answering";
                break;
            }
            if (move && next->HasMember("play") && !(*next)["play"].IsNull()) {
                EXPECT_EQ(birdOf(*next), *move);
            }
            st = std::move(*next);
        }
        EXPECT_TRUE(st["gameover"].IsObject());
        return st;
    }

    rapidjson::Document holdOneStep(Session& s, rapidjson::Document before) {
        heldOnce = true;
        const auto& p = before["play"];
        const auto steps = cells(p["steps"]);
        auto after = s.state("hold Btn_Engry 1.5\nwait 1");
        EXPECT_TRUE(after.has_value());
        const auto& q = (*after)["play"];
        // One second held: one step back onto the newest footprint, one unit spent, and the
        // release lands the bird there again with the colour it carried.
        EXPECT_EQ(birdOf(*after), steps.back());
        EXPECT_EQ(cells(q["steps"]), std::vector<Cell>(steps.begin(), steps.end() - 1));
        const bool eliminated = q["score"].GetInt() > p["score"].GetInt();
        const bool earned = eliminated && p["eliminateCount"].GetInt() == 1;
        EXPECT_EQ(q["energy"].GetInt(), p["energy"].GetInt() - 1 + (earned ? 1 : 0));
        const Cell at = steps.back();
        const char tileNow = q["tiles"][at.y].GetString()[at.x];
        EXPECT_TRUE(eliminated ? tileNow == '0' : tileNow == '0' + p["color"].GetInt()) << tileNow;
        return std::move(*after);
    }

    bool heldOnce = false;
};

TEST_F(LoopE2E, GameOverContinueRestartAndHomeThroughTheConsole) {
    const std::string data = e2e::tempDir();
    Session s({"--headless", "--data-dir", data, "--seed", "5", "--script", "-"});
    auto st = s.state("wait 2.1\ntap Panel_Start\nwait 0.6");
    ASSERT_TRUE(st.has_value());
    ASSERT_STREQ((*st)["scene"].GetString(), "game");
    EXPECT_TRUE((*st)["gameover"].IsNull());

    // No energy yet: holding the button changes nothing.
    const Cell start = birdOf(*st);
    st = s.state("hold Btn_Engry 1.5");
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(birdOf(*st), start);
    EXPECT_EQ((*st)["play"]["energy"].GetInt(), 0);

    // The first game: a new best, continue on offer with its video mark.
    auto end1 = playToTheEnd(s, std::move(*st));
    ASSERT_TRUE(end1["gameover"].IsObject());
    const int score1 = end1["gameover"]["score"].GetInt();
    EXPECT_EQ(score1, end1["play"]["score"].GetInt());
    EXPECT_GT(score1, 0);
    EXPECT_TRUE(end1["gameover"]["isNew"].GetBool());
    EXPECT_TRUE(end1["gameover"]["continueShown"].GetBool());
    EXPECT_TRUE(end1["gameover"]["videoIcon"].GetBool());
    EXPECT_EQ(end1["saved"]["SAVE_ID_INT_MOST_SCORE"].GetInt(), score1);
    EXPECT_EQ(end1["nav"]["currentDialog"].GetInt(), 37);
    EXPECT_EQ(end1["forms"][0].GetInt(), 37);

    // Continue: the bird walks back over every footprint and the game goes on, once the
    // desktop's stand-in video (2 s) has played.
    auto resumed = s.state("tap Btn_Continue\nwait 2.3");
    ASSERT_TRUE(resumed.has_value());
    EXPECT_TRUE((*resumed)["gameover"].IsNull());
    EXPECT_TRUE((*resumed)["nav"]["currentDialog"].IsNull());
    EXPECT_EQ((*resumed)["play"]["score"].GetInt(), score1);
    // A unit per footprint walked back (the landing after it may earn one).
    const int walkedBack = static_cast<int>(end1["play"]["steps"].Size());
    const int left = std::max(0, end1["play"]["energy"].GetInt() - walkedBack);
    EXPECT_GE((*resumed)["play"]["energy"].GetInt(), left);
    EXPECT_LE((*resumed)["play"]["energy"].GetInt(), left + 1);
    EXPECT_EQ((*resumed)["play"]["steps"].Size(), 0u);
    const Cell oldest = cells(end1["play"]["steps"]).front();
    EXPECT_EQ(birdOf(*resumed), oldest);

    // The same game's second end: no second continuation.
    auto end2 = playToTheEnd(s, std::move(*resumed));
    ASSERT_TRUE(end2["gameover"].IsObject());
    EXPECT_GE(end2["gameover"]["score"].GetInt(), score1);
    EXPECT_FALSE(end2["gameover"]["continueShown"].GetBool());

    // Restart, this time with no video to be had.
    auto fresh = s.state("video off\ntap Btn_Restart\nwait 0.3");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE((*fresh)["gameover"].IsNull());
    const auto& p = (*fresh)["play"];
    EXPECT_EQ(p["score"].GetInt(), 0);
    EXPECT_EQ(p["energy"].GetInt(), 0);
    EXPECT_EQ(p["steps"].Size(), 0u);
    EXPECT_EQ(p["diamonds"].Size(), 0u);
    EXPECT_EQ(p["barriers"].Size(), 0u);
    for (const auto& row : p["tiles"].GetArray()) {
        EXPECT_STREQ(row.GetString(), "0000000");
    }
    auto end3 = playToTheEnd(s, std::move(*fresh));
    ASSERT_TRUE(end3["gameover"].IsObject());
    EXPECT_TRUE(end3["gameover"]["continueShown"].GetBool());
    EXPECT_FALSE(end3["gameover"]["videoIcon"].GetBool());
    const int best = std::max(end2["gameover"]["score"].GetInt(), score1);
    EXPECT_EQ(end3["gameover"]["isNew"].GetBool(), end3["gameover"]["score"].GetInt() > best);

    auto home = s.state("tap Btn_MainMenu\nwait 0.3");
    ASSERT_TRUE(home.has_value());
    EXPECT_STREQ((*home)["scene"].GetString(), "home");
    EXPECT_TRUE((*home)["play"].IsNull());
    EXPECT_TRUE((*home)["gameover"].IsNull());

    EXPECT_TRUE(heldOnce) << "no game gave energy and two footprints";
    EXPECT_EQ(s.finish(), 0);
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
}

}  // namespace
