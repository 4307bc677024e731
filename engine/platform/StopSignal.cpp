/*
 * Turns SIGTERM and SIGINT into a flag for polling plus a byte in a pipe that wakes a blocking
 * wait on fd(). install() creates the pipe; request() uses the same two channels, and reset()
 * clears both.
 */
#include "engine/platform/StopSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace perch {

namespace {

volatile sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

void wake() {
    if (g_pipe[1] >= 0) {
        // The interrupted code may be about to read errno, which write() can change.
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
        errno = saved;
    }
}

void onSignal(int sig) {
    if (g_signal != 0) {
        // Asked twice: whatever is stuck, stop now.
        std::signal(sig, SIG_DFL);
        // Blocked while its own handler runs, so the default action strikes on return.
        std::raise(sig);
        return;
    }
    g_signal = sig;
    wake();
}

}  // namespace

void StopSignal::install() {
    if (g_pipe[0] < 0 && pipe(g_pipe) == 0) {
        for (int end : g_pipe) {
            // A full pipe must not block the handler, nor an empty one reset().
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read returns, and its caller looks at requested().
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool StopSignal::requested() {
    return g_signal != 0;
}

int StopSignal::number() {
    return g_signal;
}

int StopSignal::fd() {
    return g_pipe[0];
}

void StopSignal::request(int signal) {
    g_signal = signal;
    wake();
}

void StopSignal::reset() {
    g_signal = 0;
    if (g_pipe[0] >= 0) {
        char buf[64];
        while (read(g_pipe[0], buf, sizeof buf) > 0) {
        }
    }
}

}  // namespace perch
