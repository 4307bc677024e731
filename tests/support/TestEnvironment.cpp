// Settings every unit-test program starts with, compiled in so they hold however the test is
// started (ctest, by hand, under a debugger).
#include <cstdlib>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=1";
}

// Leaks inside system libraries we do not own; never list our own code here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libX11\n"
           "leak:libasound\n"
           "leak:libpulse\n"
           "leak:libdbus\n";
}

namespace {

// Runs before main: headless video and audio, and saved data kept inside the build folder.
const bool kEnvironmentReady = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", BRAMBLE_TEST_DATA_HOME, 1);
    return true;
}();

}  // namespace
