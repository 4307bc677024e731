// --record and --replay: a run's replay plays back to the state the run ended in, and a replay
// that no longer fits says where it parted.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/Run.h"

namespace {

// Binary mode keeps the newlines as written, and an existing file is replaced. The stream closes
// on return, so the text is on file before a replay is started on it.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A state line without what depends on the machine or is emptied by reading.
std::string comparable(const std::string& line) {
    rapidjson::Document d;
    d.Parse(line.c_str());
    // Text that does not parse leaves the document null, so it comes here too. The marked text
    // shows up in the failure message in place of a state.
    if (!d.IsObject()) {
        return "(not a state: " + line + ")";
    }
    // Erasing a field that is absent does nothing. `EraseMember` keeps the order of the remaining
    // fields, which matters because the results are compared as text.
    for (const char* f : {"frame", "density", "renderer", "effects", "opened", "app"}) {
        d.EraseMember(f);
    }
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> w(text);
    d.Accept(w);
    return text.GetString();
}

// Gives an empty string when the run printed no JSON at all.
std::string lastStateLine(const std::string& out) {
    const auto lines = e2e::jsonLines(out);
    return lines.empty() ? "" : lines.back();
}

// The final state a replay file holds.
std::string recordedEnd(const std::string& replay) {
    // The 7 is the length of "\nstate ". In "end 10\nstate {}\n" the match is at 6, the text
    // starts at 13 and the next newline is at 15, so the length is 15 - 6 - 7 = 2 and the result
    // "{}". Searching from the end finds the last such line, and a missing final newline makes
    // `substr` run to the end of the file.
    const auto at = replay.rfind("\nstate ");
    return at == std::string::npos ? "" : replay.substr(at + 7, replay.find('\n', at + 1) - at - 7);
}

// No seed, clock or data directory is passed: the replay file itself supplies what the run starts
// from.
e2e::RunResult replayHeadless(const std::string& file) {
    return e2e::runBramble({"--headless", "--replay", file});
}

// Mixes touches, a wheel turn, a held button, keys, a clock change, bot moves and a resize, so
// that different kinds of input end up in one recording. The closing `state` prints the line that
// is compared with the recorded end.
const std::string kScript =
    "wait 2.1\nwheel 320 480 -1\ntap Panel_Start\nwait 0.6\n"
    "cell 3 4\ncell 2 4\ncell 2 3\ncell 2 2\nclock +3600\nvideo off\nhold Btn_Engry 1.5\n"
    "bot 15\nkey back\nwait 0.5\nkey back\nresize 480 960\nwait 1\nstate\n";

TEST(Replay, AScriptRunPlaysBackToItsFinalState) {
    // Progress from an earlier launch: the replay starts from the recorded saves, not a fresh
    // install.
    const std::string data = e2e::tempDir();
    auto first = e2e::runBramble({"--headless", "--data-dir", data, "--script", "-"},
                                 "save SAVE_ID_INT_DIAMOND 250\nwait 1\n");
    ASSERT_EQ(first.status, 0) << first.err;

    const std::string file = e2e::tempDir() + "/run.replay";
    auto run = e2e::runBramble(
        {"--headless", "--seed", "29", "--data-dir", data, "--record", file, "--script", "-"},
        kScript);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = e2e::readFile(file);
    // `rfind` with position 0 tests for a prefix: the version and the seed must be the first two
    // lines.
    ASSERT_EQ(text.rfind("bramble-replay 1\nseed 29\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("saved SAVE_ID_INT_DIAMOND 250\n"), std::string::npos);
    EXPECT_NE(text.find(" command clock +3600\n"), std::string::npos);
    EXPECT_NE(text.find(" resize 480 960\n"), std::string::npos);
    EXPECT_NE(text.find(" wheel "), std::string::npos) << "the wheel is an input too";
    // The bot's request is kept as a note after '#', not as a command to run; a replay refuses
    // `command bot`, as the damaged-file cases show.
    EXPECT_NE(text.find(" # bot 15\n"), std::string::npos);
    const std::string end = lastStateLine(run.out);
    // The recorded side is used raw, so the file must already hold the reduced form. The fields
    // dropped in `comparable` therefore have to agree with those the program leaves out when it
    // records.
    EXPECT_EQ(comparable(end), recordedEnd(text));

    // Twice: a replay changes nothing it would meet again.
    for (int i = 0; i < 2; ++i) {
        auto back = replayHeadless(file);
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_NE(back.err.find("the run ended as recorded"), std::string::npos) << back.err;
        EXPECT_EQ(comparable(lastStateLine(back.out)), comparable(end));
    }
    // The player's own saves are not where a replay writes.
    auto after = e2e::runBramble({"--headless", "--data-dir", data, "--script", "-"}, "state\n");
    // The search is on raw text, so it relies on the state line having no space after the colon.
    EXPECT_NE(after.out.find("\"SAVE_ID_INT_DIAMOND\":250"), std::string::npos);
}

TEST(Replay, ARecordedAutoplayPlaysTheRecordedGamesAndReplaysThem) {
    const auto expected = e2e::recordedGames();
    // Guards the loop below, which reads the first four entries.
    ASSERT_GE(expected.size(), 4u);
    const std::string file = e2e::tempDir() + "/autoplay.replay";
    auto run = e2e::runBramble(
        {"--autoplay", "4", "--seed", "11", "--data-dir", e2e::tempDir(), "--record", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = e2e::jsonLines(run.out);
    // One line for each of the four games and one closing line.
    ASSERT_EQ(out.size(), 5u) << run.out;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], expected[i]) << "game " << i + 1;
    }
    auto back = replayHeadless(file);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(comparable(lastStateLine(back.out)), recordedEnd(e2e::readFile(file)));
}

TEST(Replay, OneThatPartsSaysAtWhichInput) {
    const std::string dir = e2e::tempDir();
    auto run = e2e::runBramble({"--headless", "--seed", "5", "--data-dir", e2e::tempDir(),
                                "--record", dir + "/r.replay", "--script", "-"},
                               "wait 2.1\ntap Panel_Start\nwait 0.6\ncell 3 4\ncell 2 4\n"
                               "cell 2 3\nwait 0.5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The second move lands elsewhere: from there on the game is not the recorded one.
    std::string text = e2e::readFile(dir + "/r.replay");
    // The search takes the first match, so no earlier touch in the script may begin at this point.
    // Only the line where the finger goes down is changed; the recorded end stays as it was, which
    // is why the final state must differ too.
    const std::string move = " touch began 0 240 480";
    const auto at = text.find(move);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, move.size(), " touch began 0 400 480");
    writeFile(dir + "/t.replay", text);
    auto back = replayHeadless(dir + "/t.replay");
    EXPECT_EQ(back.status, 1);
    // The input numbers here and below follow from the script above. Adding or removing a tap
    // before the altered move shifts them.
    EXPECT_NE(back.err.find("parted from the recording before input 7 of"), std::string::npos)
        << back.err;
    EXPECT_NE(back.err.find("after the command 'cell 2 3'"), std::string::npos) << back.err;
    EXPECT_NE(back.err.find("it last matched at input 6"), std::string::npos) << back.err;
    EXPECT_NE(back.err.find("the final state differs"), std::string::npos) << back.err;
    EXPECT_FALSE(lastStateLine(back.out).empty()) << "the final state is printed all the same";
}

TEST(Replay, DamagedOrHostileFilesAreRefused) {
    // A complete header that is accepted by itself, so a case built on it can fail only through
    // what is appended.
    const std::string head =
        "bramble-replay 1\nseed 1\nclock 1900000000 still\nframe 640 960\ndesign 640 960\n"
        "lang en\n";
    // `says` is a fragment of the expected message, chosen so that a refusal for another reason
    // does not pass. Some numbers sit just past a limit: 4294967296 is 2^32, one more than a
    // 32-bit unsigned seed can hold, and the twenty nines do not fit in 64 bits. Others are
    // numbers to a parser but no use as a position, such as nan and 1e300.
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "not a replay"},
        {"hello\n", "not a replay"},
        {std::string(10000, 'x'), "not a replay"},
        {"bramble-replay 2\n", "newer version"},
        {"bramble-replay 1\nseed 1\n5 touch began 0 1 1\n", "the header wants"},
        {head + "5 command shot /tmp/owned.png\n", "runs only clock, video and save"},
        {head + "5 command bot 10\n", "runs only clock, video and save"},
        {head + "9 touch began 0 1 1\n5 touch ended 0 1 1\n", "comes after frame"},
        {head + "5 touch began 0 nan 1\n", "touch wants"},
        {head + "5 touch began 0 1e300 1\n", "touch wants"},
        {head + "5 touch flung 0 1 1\n", "touch phase"},
        {head + "5 key down 99999999999\n", "key wants"},
        {head + "5 resize 0 960\n", "resize wants"},
        {head + "99999999999999999999 relaunch\n", "not a frame number"},
        {head + "5 " + std::string(5000, 'a') + "\n", "longer than"},
        {head + "frame 640 99999\n", "frame wants"},
        {head + "frame 8192 8192\n", "frame wants"},
        {head + "5 resize 8192 4097\n", "resize wants"},
        {head + "seed 4294967296\n", "seed wants"},
        {head + "end 10\n", "no final state"},
        {head + "end 10\nstate {not json\n", "not a JSON object"},
        {head + "end 10\nstate {}\n5 relaunch\n", "nothing may follow"},
    };
    const std::string dir = e2e::tempDir();
    for (const auto& c : cases) {
        // Cut to 120 characters because some cases are thousands of characters long.
        SCOPED_TRACE(c.text.substr(0, 120));
        writeFile(dir + "/bad.replay", c.text);
        auto r = replayHeadless(dir + "/bad.replay");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Empty output shows that the file was refused before any state was printed, even where
        // the bad line comes after good ones.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // The path must stay the one in the `command shot` case above, or this check proves nothing.
    EXPECT_FALSE(std::filesystem::exists("/tmp/owned.png"));
    // Options the file decides cannot be given as well.
    writeFile(dir + "/ok.replay", head);
    // The conflict is with the option being present, not with its value: `--lang en` agrees with
    // the file and is refused all the same.
    for (const char* option : {"--seed", "--clock", "--lang"}) {
        auto r = e2e::runBramble({"--headless", "--replay", dir + "/ok.replay", option,
                                  std::string(option) == "--lang" ? "en" : "3"});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find(std::string("cannot go with ") + option), std::string::npos) << r.err;
    }
    auto missing = replayHeadless(dir + "/none.replay");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// A run that dies leaves everything up to its end behind, and that plays back.
TEST(Replay, AKilledRunLeavesItsReplay) {
    const std::string dir = e2e::tempDir();
    const std::string file = dir + "/killed.replay";
    e2e::Spawned p = e2e::spawnBramble({"--headless", "--seed", "8", "--data-dir", e2e::tempDir(),
                                        "--record", file, "--script", "-"},
                                       dir + "/err.txt");
    ASSERT_GT(p.pid, 0);
    const std::string script = "wait 2.1\ntap Panel_Start\nwait 0.6\ncell 3 4\nstate\n";
    // The input is left open after this write. Closing it would end the script and let the program
    // finish normally, with a final state in the file.
    ASSERT_EQ(::write(p.in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    // The state answer means every line before it has run (and reached the file).
    std::string out;
    char buf[4096];
    // One read may return part of the line, so the pieces are gathered until the newline arrives.
    // A result of 0 means the program closed its output before answering.
    while (out.find('\n') == std::string::npos) {
        const ssize_t n = ::read(p.out, buf, sizeof buf);
        ASSERT_GT(n, 0) << "the program ended early";
        out.append(buf, static_cast<size_t>(n));
    }
    ::kill(p.pid, SIGKILL);
    // SIGKILL cannot be caught, so the program gets no chance to write an ending. Waiting for the
    // child before reading makes sure that the file no longer changes.
    int status = 0;
    ::waitpid(p.pid, &status, 0);
    ::close(p.in);
    ::close(p.out);

    const std::string text = e2e::readFile(file);
    EXPECT_EQ(text.find("\nend "), std::string::npos) << "no final state: the run was cut short";
    EXPECT_NE(text.find(" # cell 3 4\n"), std::string::npos) << text;
    auto back = replayHeadless(file);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.err.find("no final state to check"), std::string::npos) << back.err;
    // The file has no end to compare with, so the answer read before the kill stands in for it.
    EXPECT_EQ(comparable(lastStateLine(back.out)), comparable(lastStateLine(out)));
}

// A monkey run that passes takes its replay away; one asked for with --record stays.
TEST(Replay, AMonkeyRunKeepsItsReplayOnlyWhenAskedOrFailing) {
    const std::string tmp = e2e::tempDir();
    const std::string err = tmp + "/err.txt";
    // Points TMPDIR at a folder this test can inspect, so a replay left among the temporary files
    // would be seen there. The output is read to its end before waiting, since a child blocked on
    // a full pipe would never exit. A child ended by a signal gives -1, which cannot be taken for
    // success.
    auto runIn = [&](std::vector<std::string> args) {
        e2e::Spawned p = e2e::spawnBramble(args, err, [&] { setenv("TMPDIR", tmp.c_str(), 1); });
        ::close(p.in);
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::read(p.out, buf, sizeof buf)) > 0;) {
            out.append(buf, static_cast<size_t>(n));
        }
        ::close(p.out);
        int status = 0;
        ::waitpid(p.pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(runIn({"--monkey", "5", "--seed", "3", "--data-dir", e2e::tempDir()}), 0);
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
        // The run's own err.txt lives in this folder as well, so .txt is the one extension
        // allowed; a leftover replay would show another.
        EXPECT_EQ(entry.path().extension(), ".txt") << entry.path();
    }
    const std::string file = tmp + "/monkey.replay";
    ASSERT_EQ(
        runIn({"--monkey", "5", "--seed", "3", "--data-dir", e2e::tempDir(), "--record", file}), 0);
    // Playing the file back also proves that it is there: a missing one would give status 2.
    auto back = replayHeadless(file);
    EXPECT_EQ(back.status, 0) << back.err;
}

}  // namespace
