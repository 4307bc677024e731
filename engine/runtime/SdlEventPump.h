#pragma once

#include <functional>
#include <map>

#include "engine/platform/KeyMap.h"

namespace perch {

// Turns the window's SDL events into the stage's input: the left mouse button is a single
// touch, keys and game controllers are the game's keys (KeyMap.h), F11 and Alt+Enter switch
// fullscreen, and minimising or hiding the window is going to the background (a touch in
// progress is cancelled first), as are SDL's app events on a phone; those and a lost render
// device, low memory and the end of the process go to AppLifecycle. Controllers plugged in
// while the game runs are opened then.
class SdlEventPump {
public:
    // The game's steps when the app goes to the background and when it comes back.
    std::function<void()> onBackground;
    std::function<void()> onForeground;
    // Told the window's new output size in pixels after the user resized it.
    std::function<void(int, int)> onResize;

    SdlEventPump() = default;
    ~SdlEventPump();
    SdlEventPump(const SdlEventPump&) = delete;
    SdlEventPump& operator=(const SdlEventPump&) = delete;

    // Queues every pending event on the stage; false once the user closed the window or a stop
    // signal (SIGTERM, SIGINT) came.
    bool pump();

private:
    void windowEvent(unsigned char kind);
    void keyEvent(const SDL_KeyboardEvent& key);
    void padRemoved(SDL_JoystickID id);
    void toBackground();
    void toForeground();

    bool down_ = false;
    bool altEnter_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    StickAsPad stick_;
};

}  // namespace perch
