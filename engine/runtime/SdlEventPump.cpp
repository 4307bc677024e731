/*
 * Drains SDL's event queue once per pump() call and translates each event into a queued touch,
 * wheel or key on the current stage, or into a step of AppLifecycle. The down_ flag ties the mouse
 * events into one touch: a move or an end is queued only after a beginning. Going to the
 * background has two sources, app events and window events, which meet in toBackground() and
 * toForeground(). A false result tells the caller to stop.
 */
#include "engine/runtime/SdlEventPump.h"

#include <SDL.h>

#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/StopSignal.h"
#include "engine/platform/Window.h"
#include "engine/runtime/AppLifecycle.h"

namespace perch {

bool SdlEventPump::pump() {
    // Looked at once per call, before polling, so a requested stop returns without handling the
    // events still waiting.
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
            // A phone's activity, through SDL: the same steps as a minimised window.
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                // A phone sends both the "will" and the "did" event. The first one does the work;
                // the second finds the app in the background already and returns.
                toBackground();
                break;
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
                toForeground();
                break;
            case SDL_APP_LOWMEMORY:
                AppLifecycle::instance().lowMemory();
                break;
            case SDL_APP_TERMINATING:
                AppLifecycle::instance().terminate();
                return false;
            case SDL_RENDER_DEVICE_RESET:
            case SDL_RENDER_TARGETS_RESET:
                AppLifecycle::instance().deviceReset();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && view != nullptr) {
                    down_ = true;
                    events.queueTouch(TouchPhase::Began, 0,
                                      view->windowToDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion without the left button held is hovering and queues nothing.
                if (down_ && view != nullptr) {
                    events.queueTouch(TouchPhase::Moved, 0,
                                      view->windowToDesign(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Testing down_ drops a release whose touch was already cancelled by going to the
                // background, so the stage does not get an end after a cancel.
                if (e.button.button == SDL_BUTTON_LEFT && down_ && view != nullptr) {
                    down_ = false;
                    events.queueTouch(TouchPhase::Ended, 0,
                                      view->windowToDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEWHEEL:
                if (view != nullptr && e.wheel.y != 0) {
                    int x = 0;
                    int y = 0;
                    // The wheel event is placed at the mouse position SDL holds now, in window
                    // units, and then converted like the touches.
                    SDL_GetMouseState(&x, &y);
                    // A flipped wheel reports the opposite sign, so it is negated: y = -1 on a
                    // flipped wheel counts as +1 notch.
                    const float notches = static_cast<float>(
                        e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                    events.queueWheel(view->windowToDesign(x, y), notches);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is dropped, so a held key gives one press and one release.
                if (e.key.repeat == 0) {
                    keyEvent(e.key);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // Here "which" is a device index, while the removal event carries an instance id.
                // The map is therefore keyed by the instance id read from the opened controller,
                // or padRemoved() could not find it.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                padRemoved(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // Zero stands for a button without a game key; such buttons are ignored.
                if (const int key = gameKeyForButton(e.cbutton.button)) {
                    events.queueKey(e.type == SDL_CONTROLLERBUTTONDOWN, key);
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                // One axis movement may change several keys or none, so the changes come as a
                // list.
                for (const KeyChange& c : stick_.move(e.caxis.axis, e.caxis.value)) {
                    events.queueKey(c.pressed, c.key);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && onResize) {
                    // In output pixels, which differ from window units on dense displays.
                    if (view != nullptr) {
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

SdlEventPump::~SdlEventPump() {
    // Controllers unplugged earlier were closed and erased in padRemoved(), so none is closed
    // twice.
    for (auto& [id, pad] : pads_) {
        SDL_GameControllerClose(pad);
    }
}

void SdlEventPump::keyEvent(const SDL_KeyboardEvent& k) {
    const bool down = k.type == SDL_KEYDOWN;
    const bool enter = k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER;
    // altEnter_ remembers that the press of Enter was taken with Alt. If Alt is let go first, the
    // release of Enter arrives without the Alt modifier, and the flag still keeps it from the
    // game, which never saw the press.
    if (k.keysym.sym == SDLK_F11 || (enter && ((k.keysym.mod & KMOD_ALT) != 0 || altEnter_))) {
        // Alt+Enter is the window's, not the game's Enter, down and up alike.
        altEnter_ = enter && down;
        Window* view = Application::instance().getView();
        if (down && view != nullptr) {
            view->toggleFullscreen();
        }
        return;
    }
    if (const int key = gameKeyFor(k.keysym)) {
        Stage::current().events().queueKey(down, key);
    }
}

void SdlEventPump::padRemoved(SDL_JoystickID id) {
    auto it = pads_.find(id);
    // An id that was not opened here, or was removed before, has nothing to close.
    if (it == pads_.end()) {
        return;
    }
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    // A stick held over when the cable came out lets go.
    for (const KeyChange& c : stick_.releaseAll()) {
        Stage::current().events().queueKey(c.pressed, c.key);
    }
}

void SdlEventPump::windowEvent(unsigned char kind) {
    const bool hide = kind == SDL_WINDOWEVENT_MINIMIZED || kind == SDL_WINDOWEVENT_HIDDEN;
    // Kinds in neither group, such as a size change, leave the lifecycle alone. A window shown at
    // start-up is harmless, because the app counts as in the foreground from the beginning.
    const bool show = kind == SDL_WINDOWEVENT_RESTORED || kind == SDL_WINDOWEVENT_SHOWN ||
                      kind == SDL_WINDOWEVENT_MAXIMIZED;
    if (hide) {
        toBackground();
    } else if (show) {
        toForeground();
    }
}

void SdlEventPump::toBackground() {
    if (!AppLifecycle::instance().isForeground()) {
        return;
    }
    // The cancel is queued before the game's step runs, and down_ is cleared so that later motion
    // or a late release is ignored until the next press.
    if (down_) {
        down_ = false;
        Stage::current().events().queueTouch(TouchPhase::Cancelled, 0, {});
    }
    AppLifecycle::instance().enterBackground(onBackground);
}

void SdlEventPump::toForeground() {
    AppLifecycle::instance().enterForeground(onForeground);
}

}  // namespace perch
