// Process start to first frame, and peak memory of a headless run that reaches its first
// scene. The program runs one frame (`wait 0`… rounds up to one 1/60 s frame) and exits, so
// each figure is an upper bound that includes shutdown.
//
// WindowedOverBare: a windowed start at 640 x 960 with sound on (no --mute), to its first frame
// presented and out, against a bare SDL program that opens a window of that size with an
// accelerated renderer, presents once and quits; both in turn. Needs a display (under xvfb-run
// on a machine without one); skipped otherwise.
// WindowedGpuOverBare: the same with --renderer gpu, like for like with the bare program where
// the machine has no GPU and the default would take SDL's software renderer.
// WindowedSoftwareOverBare: --renderer software against the bare program on SDL's software
// renderer. Goal for both like-for-like ratios: <= 1.10.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    bool ok = false;
};

// Runs the program with those arguments, `input` on its standard input, output thrown away.
Run runProgram(const std::vector<std::string>& args, const std::string& input) {
    int in[2];
    if (pipe(in) != 0) {
        return {};
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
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
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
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

Run runOnce(const std::string& dataDir) {
    return runProgram({BRAMBLE_BIN, "--headless", "--data-dir", dataDir, "--script", "-"},
                      "wait 0.01\n");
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

void windowedOverBare(benchmark::State& state, const std::vector<std::string>& extra,
                      const std::vector<std::string>& bareExtra = {}) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x == nullptr || *x == 0) && (wayland == nullptr || *wayland == 0)) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    char tmpl[] = "/tmp/bramble-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {BRAMBLE_BIN, "--size",   "640x960", "--data-dir",
                                         dir,         "--script", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Run a = runProgram(args, "wait 0.01\n");
        std::vector<std::string> bareArgs = {BARE_WINDOW_BIN, "640x960"};
        bareArgs.insert(bareArgs.end(), bareExtra.begin(), bareExtra.end());
        const Run b = runProgram(bareArgs, "");
        if (!a.ok || !b.ok) {
            state.SkipWithError(!a.ok ? "bramble did not exit cleanly" : "the bare program failed");
            break;
        }
        state.SetIterationTime(a.seconds);
        ours += a.seconds;
        bare += b.seconds;
    }
    state.counters["ours_ms"] = ours * 1000 / static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}

void WindowedOverBare(benchmark::State& state) {
    windowedOverBare(state, {});
}

void WindowedGpuOverBare(benchmark::State& state) {
    windowedOverBare(state, {"--renderer", "gpu"});
}

void WindowedSoftwareOverBare(benchmark::State& state) {
    windowedOverBare(state, {"--renderer", "software"}, {"software"});
}

}  // namespace

BENCHMARK(WindowedOverBare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(WindowedGpuOverBare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(WindowedSoftwareOverBare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(StartToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
