#include "engine/platform/DisplayLoss.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <unistd.h>
#define PERCH_XLIB_WATCH 1
#endif

namespace perch {

#ifdef PERCH_XLIB_WATCH
namespace {

// Never destroyed: it runs inside exit paths.
std::function<void()>& closeUp() {
    static auto* f = new std::function<void()>;
    return *f;
}

// Xlib's IO error handler, which must not return (Xlib would exit on its own).
int onDisplayLost(void* /*display*/) {
    static bool ending = false;
    if (ending) {
        // Something on the way out touched the display again.
        _exit(DisplayLoss::kExitStatus);
    }
    ending = true;
    if (closeUp()) {
        closeUp()();
    }
    std::fputs("bramble: the display went away; settings saved, the game ends\n", stderr);
    std::exit(DisplayLoss::kExitStatus);
}

}  // namespace

void DisplayLoss::watch(std::function<void()> closeUpFn) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    // SDL has loaded Xlib itself; the game does not link it.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return;
    }
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set != nullptr) {
        closeUp() = std::move(closeUpFn);
        set(onDisplayLost);
    }
    // SDL keeps the library loaded; this handle only counted once more.
    dlclose(xlib);
}
#else
void DisplayLoss::watch(std::function<void()> /*closeUp*/) {}
#endif

}  // namespace perch
