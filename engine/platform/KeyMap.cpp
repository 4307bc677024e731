/*
 * Translates SDL keys, controller buttons and stick motion into game key codes, with 0 meaning no
 * key. The two lookup functions keep no state; StickAsPad remembers the key held on each axis, so
 * that it reports changes and not positions.
 */
#include "engine/platform/KeyMap.h"

#include "engine/events/EventDispatcher.h"

namespace perch {

int gameKeyFor(const SDL_Keysym& k) {
    switch (k.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KEY_BACK;
        case SDLK_LEFT:
            return KEY_LEFT;
        case SDLK_RIGHT:
            return KEY_RIGHT;
        case SDLK_UP:
            return KEY_UP;
        case SDLK_DOWN:
            return KEY_DOWN;
        case SDLK_SPACE:
            return KEY_SPACE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KEY_ENTER;
        default:
            break;
    }
    // Reached when the symbol matched nothing. These four go by position, so on an AZERTY keyboard
    // the key labelled Z gives KEY_W.
    switch (k.scancode) {
        case SDL_SCANCODE_W:
            return KEY_W;
        case SDL_SCANCODE_A:
            return KEY_A;
        case SDL_SCANCODE_S:
            return KEY_S;
        case SDL_SCANCODE_D:
            return KEY_D;
        default:
            return 0;
    }
}

int gameKeyForButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KEY_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KEY_RIGHT;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KEY_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KEY_DOWN;
        case SDL_CONTROLLER_BUTTON_A:
            return KEY_SPACE;
        case SDL_CONTROLLER_BUTTON_B:
            return KEY_BACK;
        case SDL_CONTROLLER_BUTTON_START:
            return KEY_ENTER;
        default:
            return 0;
    }
}

std::vector<KeyChange> StickAsPad::move(Uint8 axis, Sint16 value) {
    int* held = nullptr;
    int negative = 0;
    int positive = 0;
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        held = &x_;
        negative = KEY_LEFT;
        positive = KEY_RIGHT;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        // SDL's y axis points down.
        held = &y_;
        negative = KEY_UP;
        positive = KEY_DOWN;
    } else {
        return {};
    }
    // Starting from the held key makes the band between the thresholds change nothing: at 12000 a
    // held KEY_RIGHT stays held, and an idle axis stays idle.
    int want = *held;
    if (value <= -kPress) {
        want = negative;
    } else if (value >= kPress) {
        want = positive;
    } else if (value > -kRelease && value < kRelease) {
        want = 0;
    }
    std::vector<KeyChange> changes;
    if (want == *held) {
        return changes;
    }
    // The old key is released before the new one is pressed. A jump from 20000 to -20000 on the x
    // axis gives KEY_RIGHT up, then KEY_LEFT down.
    if (*held != 0) {
        changes.push_back({*held, false});
    }
    if (want != 0) {
        changes.push_back({want, true});
    }
    *held = want;
    return changes;
}

std::vector<KeyChange> StickAsPad::releaseAll() {
    std::vector<KeyChange> changes;
    // Zeroing the fields makes a second call return nothing.
    for (int* held : {&x_, &y_}) {
        if (*held != 0) {
            changes.push_back({*held, false});
            *held = 0;
        }
    }
    return changes;
}

}  // namespace perch
