/*
 * Feeds strokes as text to the gesture tool through e2e::runBramble and checks what comes back on
 * its output, its error stream and its exit status. The points and vertical helpers write a stroke
 * as one input line, runTool splits the output into lines, and parse turns a line into a JSON
 * document. The tests rely on answers coming in input order, one per line, a bad line included, so
 * an answer is matched to its stroke by index alone. The status tells a clean run (0) from one
 * with unreadable lines (1) and from a wrong argument (2).
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

// std::getline adds no entry after a final newline, so lines.size() is the number of answers, and
// empty output gives no lines at all.
ToolRun runTool(const std::string& input, const std::vector<std::string>& args = {}) {
    const e2e::RunResult r = e2e::runBramble(args, input);
    ToolRun run{r.status, {}, r.err};
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        run.lines.push_back(line);
    }
    return run;
}

std::string points(const std::vector<std::pair<double, double>>& pts) {
    std::ostringstream out;
    // 17 significant digits bring a double back exactly, so the tool reads the very coordinates
    // the test computed; the stream's default of 6 would round the turned circle.
    out.precision(17);
    for (const auto& [x, y] : pts) {
        out << x << ',' << y << ' ';
    }
    return out.str();
}

// x,y pairs of a vertical stroke, evenly spaced, in view coordinates (y down).
std::string vertical(double y0, double y1) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 12; ++i) {
        // Both ends are included: for 100 to 400 the step is 300 / 11, about 27.3, and i = 11
        // lands on 400. With y0 above y1 the stroke runs upwards.
        pts.emplace_back(40, y0 + (y1 - y0) * i / 11);
    }
    return points(pts);
}

rapidjson::Document parse(const std::string& line) {
    // Every answer must be valid UTF-8, whatever bytes the input held.
    rapidjson::Document d;
    // Without this flag RapidJSON passes the bytes of a string through unchecked, and broken UTF-8
    // in an error text would go unnoticed.
    d.Parse<rapidjson::kParseValidateEncodingFlag>(line.c_str());
    EXPECT_FALSE(d.HasParseError()) << line;
    return d;
}

}  // namespace

// The blank fourth line and the stroke whose points coincide are answered too, with kind 34 and
// score 0, so five lines in give five lines out.
TEST(GestureTool, OneJsonAnswerPerStroke) {
    const std::string input = vertical(100, 400) + "\n" + vertical(400, 100) + "\n" +
                              "0,0 50,100 100,0 150,100 200,0\n" + "\n" + "7,7 7,7\n";
    const ToolRun run = runTool(input);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 5u);
    struct Want {
        int kind;
        double score;
        double tolerance;
    };
    // In input order: down, up, zigzag, blank line, a stroke without extent. A tolerance of 0
    // demands exactly 0.
    const Want want[] = {
        {2, 1.0, 1e-12}, {3, 1.0, 1e-12}, {2, 0.36163912672697, 1e-9}, {34, 0, 0}, {34, 0, 0}};
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const rapidjson::Document d = parse(run.lines[i]);
        ASSERT_TRUE(d.IsObject()) << run.lines[i];
        EXPECT_EQ(d["kind"].GetInt(), want[i].kind) << run.lines[i];
        EXPECT_NEAR(d["score"].GetDouble(), want[i].score, want[i].tolerance) << run.lines[i];
        EXPECT_EQ(d.MemberCount(), 2u);
    }
    // The score is written to the last bit, not rounded to a few digits.
    const std::string zigzag = run.lines[2];
    // The 9 is the length of the marker searched for, so this counts the characters from the first
    // digit to the closing brace. A score cut to 0.361639 would leave 9 and fail.
    EXPECT_GT(zigzag.size() - zigzag.find("\"score\": ") - 9, 16u) << zigzag;
    // rfind from position 0 is a test for a prefix; it pins member order and spacing, which the
    // parsed document no longer shows.
    EXPECT_EQ(run.lines[0].rfind("{\"kind\": 2, \"score\": ", 0), 0u) << run.lines[0];
}

TEST(GestureTool, LinesThatDoNotParseAreReportedAndSkipped) {
    std::string many;
    // One point more than the limit of 100000 that the expected message names.
    for (int i = 0; i < 100001; ++i) {
        many += "1,2 ";
    }
    struct Case {
        std::string line;
        std::string error;
    };
    // Columns count from 1, so the second comma of "1,,2" is at column 3. The long quotation keeps
    // 23 sevens and the two-byte letter, 25 bytes, and puts dots in place of the x. Each
    // undecodable byte gives its own U+FFFD: the three bytes of an encoded surrogate give three.
    const Case cases[] = {
        {"1,2 3,4 5", "an odd number of coordinates (5)"},
        {"1,2 x,4", "'x' is not a number"},
        {"1,2 3;4", "'3;4' is not a number"},
        {"nan,1 2,3", "'nan' is not a finite number"},
        {"1,inf 2,3", "'inf' is not a finite number"},
        {"1,2 -infinity,3", "'-infinity' is not a finite number"},
        {"1e999,2 3,4", "'1e999' is out of range"},
        {"1,,2", "a comma without a number before it at column 3"},
        {",1 2", "a comma without a number before it at column 1"},
        {"1,2 3,", "the line ends with a comma"},
        {many, "more than 100000 points"},
        // Quoted whole characters only, and bytes that are not UTF-8 as U+FFFD.
        {"1," + std::string(23, '7') + "\xC3\xA9x",
         "'" + std::string(23, '7') + "\xC3\xA9...' is not a number"},
        {"1,2\xFF\xC3", "'2\xEF\xBF\xBD\xEF\xBF\xBD' is not a number"},
        {"1,\xE2\x82 2", "'\xEF\xBF\xBD\xEF\xBF\xBD' is not a number"},
        {"1,\xED\xA0\x80", "'\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD' is not a number"},
        {"\xF0\x9F\x90\xA6,1", "'\xF0\x9F\x90\xA6' is not a number"},
    };
    std::string input;
    for (const Case& c : cases) {
        // A good stroke follows each bad line, so case i has its error at answer 2 * i and its
        // stroke at 2 * i + 1.
        input += c.line + "\n" + vertical(0, 10) + "\n";
    }
    const ToolRun run = runTool(input);
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const rapidjson::Document bad = parse(run.lines[2 * i]);
        // Fatal, because reading a member that is not there is itself an assertion failure in
        // RapidJSON.
        ASSERT_TRUE(bad.IsObject() && bad.HasMember("error")) << run.lines[2 * i];
        EXPECT_EQ(std::string(bad["error"].GetString()), cases[i].error);
        EXPECT_FALSE(bad.HasMember("kind"));
        // The next line is read as usual.
        const rapidjson::Document good = parse(run.lines[2 * i + 1]);
        EXPECT_EQ(good["kind"].GetInt(), 2) << run.lines[2 * i + 1];
    }
}

TEST(GestureTool, AcceptsTheUsualWaysOfWritingNumbersAndEnds) {
    // Blanks around commas, signs, exponents, CR LF endings, no newline at the very end, and
    // exactly the largest stroke it takes.
    std::string most;
    for (int i = 0; i < 100000; ++i) {
        most += "3," + std::to_string(i) + " ";
    }
    // The first line reads as (40,10) (40,20) (40,30) (40,40). In all three strokes x stays put
    // and y grows, hence kind 2 for each.
    const ToolRun run =
        runTool("+40 , 1e1\t40,2E1 40 ,30 40,4.0e1\r\n" + most + "\n" + "-5,-100 -5,-50 -5,-0");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 3u);
    for (const std::string& line : run.lines) {
        EXPECT_EQ(parse(line)["kind"].GetInt(), 2) << line;
    }
}

TEST(GestureTool, RotateSwitchesOnRotationInvariance) {
    // A circle turned by 25 degrees fits its template better when the recogniser may turn it.
    std::vector<std::pair<double, double>> circle = {
        {127, 141}, {124, 140}, {120, 139}, {118, 139}, {116, 139}, {111, 140}, {109, 141},
        {104, 144}, {100, 147}, {96, 152},  {93, 157},  {90, 163},  {87, 169},  {85, 175},
        {83, 181},  {82, 190},  {82, 195},  {83, 200},  {84, 205},  {88, 213},  {91, 216},
        {96, 219},  {103, 222}, {108, 224}, {111, 224}, {120, 224}, {133, 223}, {142, 222},
        {152, 218}, {160, 214}, {167, 210}, {173, 204}, {178, 198}, {179, 196}, {182, 188},
        {182, 177}, {178, 167}, {170, 150}, {163, 138}, {152, 130}, {143, 129}, {140, 131},
        {129, 136}, {126, 139}};
    const double a = 25 * 3.14159265358979323846 / 180;
    for (auto& [x, y] : circle) {
        // Both new values are computed before either is stored, since ny still needs the old x.
        const double nx = x * std::cos(a) - y * std::sin(a);
        const double ny = x * std::sin(a) + y * std::cos(a);
        x = nx;
        y = ny;
    }
    const std::string line = points(circle) + "\n";
    const ToolRun fixed = runTool(line);
    // The same line as in the run before, so a difference in score can come only from the option.
    const ToolRun turning = runTool(line, {"--rotate"});
    ASSERT_EQ(fixed.lines.size(), 1u);
    ASSERT_EQ(turning.lines.size(), 1u);
    const rapidjson::Document f = parse(fixed.lines[0]);
    const rapidjson::Document t = parse(turning.lines[0]);
    EXPECT_EQ(t["kind"].GetInt(), 14);
    EXPECT_GT(t["score"].GetDouble(), 0.97);
    EXPECT_GT(t["score"].GetDouble(), f["score"].GetDouble());
}

TEST(GestureTool, UsageAndExitCodes) {
    const ToolRun empty = runTool("");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.lines.empty());

    const ToolRun help = runTool("", {"--help"});
    EXPECT_EQ(help.status, 0);
    ASSERT_EQ(help.lines.size(), 1u);
    EXPECT_EQ(help.lines[0].rfind("usage: bramble-gesture", 0), 0u);

    // A wrong argument stops the run before any stroke is answered, though the input holds a
    // readable one.
    const ToolRun bad = runTool("1,2 3,4\n", {"--fast"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.lines.empty());
    EXPECT_NE(bad.err.find("unknown argument '--fast'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("usage: bramble-gesture"), std::string::npos) << bad.err;
}
