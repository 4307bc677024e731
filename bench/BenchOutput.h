// What the drawing benches draw into: SDL's software renderer headless, or the GPU in a window
// (which needs a display; under xvfb-run that is Mesa's GL).
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/platform/Window.h"

namespace bench {

enum class Output { Software, Gpu };

inline const char* nameOf(Output o) {
    return o == Output::Software ? "software" : "gpu";
}

// Null where that output cannot be had (no display, or no accelerated renderer on it).
inline std::unique_ptr<perch::Window> openOutput(Output output, int width, int height) {
    if (output == Output::Software) {
        return perch::Window::createHeadless(width, height);
    }
    if (!perch::Window::displayAvailable()) {
        return nullptr;
    }
    auto window =
        perch::Window::createWindowed("bench", width, height, perch::Window::RendererChoice::Gpu);
    if (window && window->renderer().isSoftware()) {
        window.reset();
    }
    return window;
}

inline const char* unavailable(Output output) {
    return output == Output::Gpu ? "no GPU renderer (needs a display: run under xvfb-run)"
                                 : "no headless renderer";
}

// Until the frame is rasterised: a GPU draws behind the caller's back until a pixel is read.
inline void finish(perch::Window& window, Output output) {
    SDL_Renderer* r = window.renderer().sdl();
    SDL_RenderFlush(r);
    if (output == Output::Gpu) {
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    }
}

}  // namespace bench
