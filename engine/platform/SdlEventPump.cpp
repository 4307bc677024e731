/*
 * Drains SDL's event queue and turns it into the stage's touch and key events plus resize,
 * background and foreground callbacks. pump returns false when a stop was requested or a quit
 * event arrives, and true once the queue is empty. The left mouse button plays a single finger
 * with id 0, and down_ remembers whether that finger is pressed. windowEvent shares this flag so
 * that it can cancel a touch when the window goes out of sight.
 */
#include "engine/platform/SdlEventPump.h"

#include <SDL.h>

#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/Window.h"

namespace perch {

bool SdlEventPump::pump() {
    if (StopSignal::requested()) {
        return false;
    }
    SDL_Event e;
    auto& events = Stage::current().events();
    Window* view = Application::instance().getView();
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && view != nullptr) {
                    down_ = true;
                    events.queueTouch(TouchPhase::Began, 0,
                                      view->windowToDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion counts only while the button is held, so hovering queues no touches.
                if (down_ && view != nullptr) {
                    events.queueTouch(TouchPhase::Moved, 0,
                                      view->windowToDesign(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Needs down_ as well, so a release that follows a cancelled touch is dropped:
                // press, minimise, release gives Began and Cancelled but no Ended.
                if (e.button.button == SDL_BUTTON_LEFT && down_ && view != nullptr) {
                    down_ = false;
                    events.queueTouch(TouchPhase::Ended, 0,
                                      view->windowToDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is filtered out, so holding Escape queues one press and, later, one
                // release.
                if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) &&
                    e.key.repeat == 0) {
                    events.queueKey(e.type == SDL_KEYDOWN, KEY_BACK);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && onResize) {
                    // In output pixels, which differ from window units on dense displays.
                    if (Window* view = Application::instance().getView()) {
                        const Window::PixelSize out = view->frameSize();
                        onResize(out.width, out.height);
                    }
                }
                windowEvent(e.window.event);
                break;
            default:
                break;
        }
    }
    return true;
}

void SdlEventPump::windowEvent(unsigned char kind) {
    const bool hide = kind == SDL_WINDOWEVENT_MINIMIZED || kind == SDL_WINDOWEVENT_HIDDEN;
    const bool show = kind == SDL_WINDOWEVENT_RESTORED || kind == SDL_WINDOWEVENT_SHOWN ||
                      kind == SDL_WINDOWEVENT_MAXIMIZED;
    // background_ lets one change through per direction: MINIMIZED followed by HIDDEN calls
    // onBackground once. The held touch is cancelled before that callback runs.
    if (hide && !background_) {
        background_ = true;
        if (down_) {
            down_ = false;
            Stage::current().events().queueTouch(TouchPhase::Cancelled, 0, {});
        }
        if (onBackground) {
            onBackground();
        }
    } else if (show && background_) {
        background_ = false;
        if (onForeground) {
            onForeground();
        }
    }
}

}  // namespace perch
