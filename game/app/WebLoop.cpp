#include "app/WebLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

struct Loop {
    std::shared_ptr<void> keepAlive;
    std::function<void()> frame;
    std::function<std::string(const std::string&)> command;
    std::string lastOutput;
};

Loop& loop() {
    static Loop* l = new Loop;  // lives as long as the page
    return *l;
}

[[maybe_unused]] void oneFrame() {
    if (loop().frame) {
        loop().frame();
    }
}

}  // namespace

void startWebLoop(std::shared_ptr<void> keepAlive, std::function<void()> frame,
                  std::function<std::string(const std::string&)> command) {
    loop().keepAlive = std::move(keepAlive);
    loop().frame = std::move(frame);
    loop().command = std::move(command);
#ifdef __EMSCRIPTEN__
    // Frames at the display's rate; returns at once, and the page keeps the program alive.
    emscripten_set_main_loop(oneFrame, 0, 0);
#endif
}

void syncWebSaves() {
#ifdef __EMSCRIPTEN__
    // clang-format off
    EM_ASM({
        if (Module.brambleSync) Module.brambleSync();
    });
    // clang-format on
#endif
}

extern "C" {
// One console line from the page; returns what the desktop console would print.
const char* bramble_command(const char* line) {
    Loop& l = loop();
    l.lastOutput = l.command ? l.command(line != nullptr ? line : "") : "error: not running\n";
    return l.lastOutput.c_str();
}
}
