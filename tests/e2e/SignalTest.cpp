#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Run.h"
#include "e2e/VirtualDisplay.h"

namespace {

// The real program in the background, its standard input held open as a terminal or a driving
// tool would, so it can be signalled while it plays, waits or reads.
class Child {
public:
    // With a `display` (":N") the program opens a real window there; without one it has none.
    Child(std::vector<std::string> args, const std::string& dataDir,
          const std::string& display = "")
        : errFile_(dataDir + "/log") {
        args.insert(args.end(), {"--data-dir", dataDir});
        const e2e::Spawned p = e2e::spawnBramble(args, errFile_, [display] {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (!display.empty()) {
                setenv("DISPLAY", display.c_str(), 1);
                unsetenv("SDL_VIDEODRIVER");
                setenv("SDL_AUDIODRIVER", "dummy", 1);
                // X11's and Mesa's own allocations kept to the end are not ours to check.
                setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            }
            // A shell starts background jobs with SIGINT ignored; a terminal's child has it.
            signal(SIGINT, SIG_DFL);
        });
        pid_ = p.pid;
        in_ = p.in;
        out_ = p.out;
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void send(const std::string& text) {
        ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads standard output until it holds `marker` (true) or ends (false). `seconds` bounds
    // the wait: past it the program is hung, not slow.
    bool readUntil(const std::string& marker, int seconds) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (marker.empty() || out.find(marker) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p = {out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char buf[4096];
            const ssize_t got = read(out_, buf, sizeof buf);
            if (got <= 0) {
                return false;
            }
            out.append(buf, static_cast<size_t>(got));
        }
        return true;
    }

    // The exit status once standard output closes within `seconds`; -1 when it did not (the
    // program is then killed), 1000 + signal number when a signal killed it.
    int exitWithin(int seconds) {
        readUntil("", seconds);
        pollfd p = {out_, POLLIN, 0};
        if (poll(&p, 1, 0) == 0) {
            return -1;  // still open: the program never stopped
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

    std::string log() const {
        std::ifstream in(errFile_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    pid_t pid() const { return pid_; }
    std::string out;

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string errFile_;
};

int countLines(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return n;
}

// SIGTERM and SIGINT stop a headless run at once, whatever it is doing (the monkey included,
// which must not take the stop for a player quitting and start the game again), through the normal
// exit: settings closed (their write-ahead log folded in and removed), status 128 + signal.
TEST(SignalE2E, HeadlessRunsStopPromptlyAndSaveOnSigtermAndSigint) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* input;   // sent at the start, stdin then stays open
        const char* marker;  // signalled once this is in the output
        int signal;
        int stateLines;  // `state` answers expected by the end
    };
    const Case cases[] = {
        {"bot playing", {"--autoplay", "100000", "--seed", "1"}, "", "{\"game\":1,", SIGTERM, 0},
        {"bot playing, interrupted",
         {"--autoplay", "100000", "--seed", "2"},
         "",
         "{\"game\":1,",
         SIGINT,
         0},
        {"script waiting for its next line",
         {"--headless", "--script", "-"},
         "state\n",
         "\"scene\"",
         SIGTERM,
         1},
        {"script interrupted while waiting for input",
         {"--headless", "--script", "-"},
         "state\n",
         "\"scene\"",
         SIGINT,
         1},
        // The monkey's command log on standard output shows it is running.
        {"monkey",
         {"--monkey", "100000", "--seed", "3", "--monkey-log", "/dev/stdout"},
         "",
         "clock +",
         SIGTERM,
         0},
        {"monkey, interrupted",
         {"--monkey", "100000", "--seed", "4", "--monkey-log", "/dev/stdout"},
         "",
         "clock +",
         SIGINT,
         0},
        {"script in a ten-hour wait",
         {"--headless", "--script", "-"},
         "state\nwait 36000\nstate\n",
         "\"scene\"",
         SIGTERM,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = e2e::tempDir();
        Child child(c.args, data);
        ASSERT_GT(child.pid(), 0);
        child.send(c.input);
        ASSERT_TRUE(child.readUntil(c.marker, 120)) << child.out << child.log();
        ASSERT_TRUE(std::filesystem::exists(data + "/settings.db-wal"));
        kill(child.pid(), c.signal);
        const int status = child.exitWithin(30);
        if (status == -1) {
            ADD_FAILURE() << "still running 30 s after the signal";
            continue;
        }
        EXPECT_EQ(status, 128 + c.signal) << child.log();
        const std::string why = c.signal == SIGTERM ? "SIGTERM" : "SIGINT";
        EXPECT_NE(child.log().find("bramble: stopped by " + why), std::string::npos) << child.log();
        EXPECT_EQ(child.log().find("autoplay:"), std::string::npos) << child.log();
        EXPECT_EQ(countLines(child.out, "{\"t\""), c.stateLines);
        EXPECT_EQ(countLines(child.out, "{\"monkey\":\"stopped\""), c.args[0] == "--monkey" ? 1 : 0)
            << child.out;
        EXPECT_EQ(countLines(child.out, "{\"monkey\":\"done\""), 0) << child.out;
        EXPECT_FALSE(std::filesystem::exists(data + "/settings.db-wal"));

        // What was played is kept: the best score of the games the bot finished.
        int best = 0;
        for (const auto& game : e2e::stateLines(child.out)) {
            if (game.HasMember("game")) {
                best = std::max(best, game["score"].GetInt());
            }
        }
        auto after =
            e2e::runBramble({"--headless", "--data-dir", data, "--script", "-"}, "state\n");
        ASSERT_EQ(after.status, 0) << after.err;
        auto states = e2e::stateLines(after.out);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_GE(states[0]["saved"]["SAVE_ID_INT_MOST_SCORE"].GetInt(), best);
        EXPECT_TRUE(states[0]["saved"]["SAVE_ID_BOOL_IS_FIRST_INSTALL"].GetBool());
    }
}

// The display going away under the window (the X server killed: a crash, a logout) ends the
// game as a quit would: settings closed (their write-ahead log folded in and removed), one line
// saying why, status 1, and nothing used after it has gone on the way out.
TEST(SignalE2E, ALostDisplayEndsTheGameWithItsSettingsClosed) {
    E2E_VIRTUAL_DISPLAY(display);
    const std::string data = e2e::tempDir();
    Child child({"--mute", "--script", "-"}, data, display.name());
    ASSERT_GT(child.pid(), 0);
    child.send("save SAVE_ID_INT_DIAMOND 321\nwait 0.1\nstate\n");
    ASSERT_TRUE(child.readUntil("\"scene\"", 120)) << child.out << child.log();
    ASSERT_TRUE(std::filesystem::exists(data + "/settings.db-wal"));
    display.kill();
    // The next frames find the display gone.
    child.send("wait 1\nstate\n");
    const int status = child.exitWithin(60);
    ASSERT_NE(status, -1) << "still running a minute after its display went away";
    EXPECT_EQ(status, 1) << child.log();
    const std::string log = child.log();
    EXPECT_EQ(countLines(log, "bramble: the display went away"), 1) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(countLines(child.out, "{\"t\""), 1) << child.out;
    EXPECT_FALSE(std::filesystem::exists(data + "/settings.db-wal"));

    auto after = e2e::runBramble({"--headless", "--data-dir", data, "--script", "-"}, "state\n");
    ASSERT_EQ(after.status, 0) << after.err;
    auto states = e2e::stateLines(after.out);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]["saved"]["SAVE_ID_INT_DIAMOND"].GetInt(), 321);
}

}  // namespace
