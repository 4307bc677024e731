#pragma once

#include <functional>

namespace perch {

// A display that goes away under a window (the X server killed, the session ended) cannot be
// drawn to again, and Xlib would exit() from inside the frame that noticed, with the game's
// saves still open. Instead `closeUp` runs (it must not touch the window or draw), one line
// goes to standard error and the process exits with status 1.
class DisplayLoss {
public:
    // Takes over Xlib's fatal-error handler when SDL's video driver is X11; elsewhere it does
    // nothing (SDL ends a run on a lost Wayland display with a quit event of its own).
    static void watch(std::function<void()> closeUp);
    // What the process exits with.
    static constexpr int kExitStatus = 1;
};

}  // namespace perch
