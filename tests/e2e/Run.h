#pragma once

#include <rapidjson/document.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the bramble program with the arguments, feeding `input` to its standard input.
// Variables named in `unset` are removed from its environment. The program's resources come
// from the repository, or from `root` (a folder holding a res/ of its own) when given.
RunResult runBramble(const std::vector<std::string>& args, const std::string& input = "",
                     const std::vector<std::string>& unset = {}, const std::string& root = "");

// The same for another build of the program, such as the host's next to a cross build.
RunResult runProgram(const std::string& bin, const std::vector<std::string>& args,
                     const std::string& input = "", const std::vector<std::string>& unset = {},
                     const std::string& root = "");

// The program started in the background, for tests that talk to it while it runs: pipes to its
// standard input (`in`, ours to write) and output (`out`, ours to read), its standard error to
// the file `errFile` (a full pipe nobody reads would stall it). `inChild` runs in the child just
// before the program starts. `pid` is -1 when it could not be started.
struct Spawned {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
};
Spawned spawnBramble(const std::vector<std::string>& args, const std::string& errFile,
                     const std::function<void()>& inChild = {});

// The JSON lines of the output (the `state` answers) as they were printed; other lines are
// skipped.
std::vector<std::string> jsonLines(const std::string& out);
// The same, parsed (a line that does not parse is skipped).
std::vector<rapidjson::Document> stateLines(const std::string& out);

// A fresh temporary folder for saved data.
std::string tempDir();

// A whole file as it is on disk (empty when it cannot be read).
std::string readFile(const std::string& path);

// The twenty games a seeded autoplay (seed 11) was recorded playing, one JSON line each.
std::vector<std::string> recordedGames();

}  // namespace e2e
