/*
 * Runs the real program as a child process and turns what it prints into something tests can
 * check. One path feeds a whole script and collects both outputs until the child ends; the other
 * hands back live pipes and leaves the talking to the caller. In both, the child wires the pipes
 * to its standard streams, sets its environment and then replaces itself with the program. The
 * text that comes back is filtered to JSON lines and parsed, and the temporary folders last until
 * the test program exits.
 */
#include "e2e/Run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace e2e {

RunResult runBramble(const std::vector<std::string>& args, const std::string& input,
                     const std::vector<std::string>& unset, const std::string& root) {
    return runProgram(BRAMBLE_BIN, args, input, unset, root);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::vector<std::string>& unset,
                     const std::string& root) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // After dup2 the originals must go: a child still holding the write end of its own input
        // pipe would never see end of file there.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            close(fd);
        }
        std::vector<char*> argv;
        std::string bin = program;
        argv.push_back(bin.data());
        // execv takes non-const char pointers, so argv points into this copy, which has to stay
        // alive and unresized until the call.
        std::vector<std::string> copy = args;
        for (auto& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // Set before the loop below, so a caller can also name BRAMBLE_ROOT in `unset` and have it
        // removed.
        setenv("BRAMBLE_ROOT", root.empty() ? BRAMBLE_SOURCE_DIR : root.c_str(), 1);
        for (const auto& name : unset) {
            unsetenv(name.c_str());
        }
        execv(bin.c_str(), argv.data());
        // Reached only when execv fails. _exit skips static destructors; a plain exit would run
        // the one in tempDir() and delete folders the parent still uses.
        _exit(127);
    }
    // With the parent's copies of the write ends closed, reading the outputs reaches end of file
    // once the child side has closed them too.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    size_t written = 0;
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    } else {
        // A blocking write of a long script could stall while the program itself stalls on a full
        // output pipe. Non-blocking, each write takes what fits and the loop goes back to
        // draining.
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen)
            fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen)
            fds[n++] = {errPipe[0], POLLIN, 0};
        if (inPipe[1] >= 0)
            fds[n++] = {inPipe[1], POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == inPipe[1]) {
                // Continues where the last write stopped: if 65536 of 100000 bytes went through,
                // the next call offers the remaining 34464.
                ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
                if (w > 0) {
                    written += static_cast<size_t>(w);
                }
                // Closing the pipe after the last byte is how the program learns that its input
                // has ended; the -1 keeps it out of the next poll.
                if (w < 0 || written == input.size()) {
                    close(inPipe[1]);
                    inPipe[1] = -1;
                }
                continue;
            }
            // A hang-up also lands here: read then returns 0, which marks that stream as finished.
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            std::string& dest = fds[i].fd == outPipe[0] ? r.out : r.err;
            if (got > 0) {
                dest.append(buf, static_cast<size_t>(got));
            } else {
                (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
            }
        }
    }
    if (inPipe[1] >= 0) {
        close(inPipe[1]);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal death is reported the way a shell does, so SIGKILL (9) gives 137 and can't be
    // mistaken for a normal 0 or 1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

Spawned spawnBramble(const std::vector<std::string>& args, const std::string& errFile,
                     const std::function<void()>& inChild) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) {
            dup2(err, 2);
            close(err);
        }
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            close(fd);
        }
        std::string bin = BRAMBLE_BIN;
        std::vector<std::string> copy = args;
        std::vector<char*> argv = {bin.data()};
        for (auto& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        setenv("BRAMBLE_ROOT", BRAMBLE_SOURCE_DIR, 1);
        // Runs after the streams and BRAMBLE_ROOT are set, so the hook can still change either.
        if (inChild) {
            inChild();
        }
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return {};
    }
    // The caller now owns both descriptors and the process: it closes the pipes and waits for the
    // pid.
    return {pid, in[1], out[0]};
}

std::vector<std::string> jsonLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '{') {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<rapidjson::Document> stateLines(const std::string& out) {
    std::vector<rapidjson::Document> docs;
    for (const std::string& line : jsonLines(out)) {
        rapidjson::Document d;
        d.Parse(line.c_str());
        if (!d.HasParseError()) {
            docs.push_back(std::move(d));
        }
    }
    return docs;
}

namespace {

// Folders handed out by tempDir(), removed with everything in them when the test program ends.
struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        for (const auto& p : paths) {
            // The error_code overload reports a failure instead of throwing, which would terminate
            // the program from inside a destructor.
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    }
};

}  // namespace

std::string tempDir() {
    // Built on the first call and shared by later ones, so a folder outlives the test that asked
    // for it and a second launch can find its data.
    static TempDirs dirs;
    char tmpl[] = "/tmp/bramble-e2e-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return "/tmp/bramble-e2e-none";
    }
    dirs.paths.emplace_back(d);
    return d;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A missing or empty file inserts nothing and only sets a fail bit on `ss`, so the result is
    // an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> recordedGames() {
    return jsonLines(
        readFile(std::string(BRAMBLE_SOURCE_DIR) + "/tests/data/autoplay/seed11-20-games.jsonl"));
}

}  // namespace e2e
