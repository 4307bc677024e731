#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

// An X server of the test's own (Xvfb), so a real window opens whatever display the machine
// has or lacks, and the test may take it away. Stopped when it goes out of scope.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool running() const { return pid_ > 0; }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    // Why it is not running.
    const std::string& why() const { return why_; }
    // Ends the server (as a crash or a logout would end it) and waits until it has gone.
    void kill();

    // BRAMBLE_SKIP_WINDOW_TESTS=1: this machine cannot run an X server and the real-window
    // tests are meant to skip; otherwise a server that does not start fails them.
    static bool skipIntended();

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string why_;
};

}  // namespace e2e

// Starts the test's own display as DISPLAY_VAR, or fails the test (skips it only where skipping
// is intended).
#define E2E_VIRTUAL_DISPLAY(var)                                                             \
    e2e::VirtualDisplay var;                                                                 \
    if (!var.running()) {                                                                    \
        if (e2e::VirtualDisplay::skipIntended()) {                                           \
            GTEST_SKIP() << var.why();                                                       \
        }                                                                                    \
        FAIL() << var.why() << " (BRAMBLE_SKIP_WINDOW_TESTS=1 skips the real-window tests)"; \
    }
