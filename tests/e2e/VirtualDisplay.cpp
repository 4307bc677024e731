/*
 * Runs a private Xvfb process for a test. The constructor forks and executes the server, then
 * reads the display number it reports through a pipe; kill() or the destructor terminates and
 * reaps it. pid_ is positive from a successful fork until kill(), so a failed start leaves it at
 * -1 with the reason in why_.
 */
#include "e2e/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace e2e {

namespace {
// Xvfb, started with a fresh machine's packages, is ready within a few seconds; past this it
// is stuck.
constexpr int kStartMs = 60000;
}  // namespace

VirtualDisplay::VirtualDisplay() {
    // Xvfb picks a free display number and writes it here once it takes connections.
    int ready[2];
    if (pipe(ready) != 0) {
        why_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end so that the read below meets end of file if Xvfb exits
    // without writing a number.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        why_ = std::string("cannot fork: ") + std::strerror(errno);
        return;
    }
    pid_ = pid;
    std::string number;
    for (;;) {
        pollfd p = {ready[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, kStartMs) <= 0 || read(ready[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        kill();
        why_ = "Xvfb did not start (the xvfb package, which tools/install-deps.sh installs)";
        return;
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    kill();
}

void VirtualDisplay::kill() {
    // Lets the destructor follow an explicit kill(), and keeps -1 from reaching ::kill, where it
    // would signal every process the user may signal.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool VirtualDisplay::skipIntended() {
    const char* v = std::getenv("BRAMBLE_SKIP_WINDOW_TESTS");
    return v != nullptr && std::string(v) == "1";
}

}  // namespace e2e
