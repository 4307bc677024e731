#pragma once

#include <cstdint>

namespace perch {

// Wall-clock seconds since the Unix epoch. Tests and the automation console move it forward
// (sign-in and gift timers depend on it) without touching the system clock.
class WallClock {
public:
    static int64_t now();
    static void advance(int64_t seconds);
    // Pins the clock to a fixed value (tests); the offset still applies on top.
    static void setFixed(int64_t seconds);
    static void reset();
};

}  // namespace perch
