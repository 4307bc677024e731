/*
 * Adds an offset, summed over advance() calls, to the system time or a pinned value:
 * setFixed(100), then advance(5) and advance(10), makes now() return 115.
 */
#include "engine/platform/WallClock.h"

#include <ctime>

namespace perch {
namespace {
int64_t g_offset = 0;
bool g_fixed = false;
int64_t g_fixedValue = 0;
}  // namespace

int64_t WallClock::now() {
    const int64_t base = g_fixed ? g_fixedValue : static_cast<int64_t>(std::time(nullptr));
    return base + g_offset;
}

void WallClock::advance(int64_t seconds) { g_offset += seconds; }

void WallClock::setFixed(int64_t seconds) {
    g_fixed = true;
    g_fixedValue = seconds;
}

void WallClock::reset() {
    g_offset = 0;
    g_fixed = false;
}

}  // namespace perch
