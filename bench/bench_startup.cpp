// Process start to first frame, and peak memory of a headless run that reaches its first
// scene. The program runs one frame (`wait 0`… rounds up to one 1/60 s frame) and exits, so
// each figure is an upper bound that includes shutdown.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    bool ok = false;
};

Run runOnce(const std::string& dataDir) {
    int in[2];
    if (pipe(in) != 0) {
        return {};
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("BRAMBLE_ROOT", BRAMBLE_SOURCE_DIR, 1);
        execl(BRAMBLE_BIN, BRAMBLE_BIN, "--headless", "--data-dir", dataDir.c_str(), "--script",
              "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    const char script[] = "wait 0.01\n";
    if (write(in[1], script, sizeof script - 1) < 0) {
        close(in[1]);
        return {};
    }
    close(in[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

void StartToFirstFrame(benchmark::State& state) {
    char tmpl[] = "/tmp/bramble-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    long peak = 0;
    for (auto _ : state) {
        Run r = runOnce(dir);
        if (!r.ok) {
            state.SkipWithError("bramble did not exit cleanly");
            break;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.maxRssKb);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace

BENCHMARK(StartToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
