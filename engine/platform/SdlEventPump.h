#pragma once

#include <functional>

namespace perch {

// Turns the window's SDL events into the stage's input: the left mouse button is a single
// touch, Escape and the Android back key are the back key, and minimising or hiding the window
// is going to the background (a touch in progress is cancelled first).
class SdlEventPump {
public:
    // Told when the window goes to the background and when it comes back.
    std::function<void()> onBackground;
    std::function<void()> onForeground;
    // Told the window's new output size in pixels after the user resized it.
    std::function<void(int, int)> onResize;

    // Queues every pending event on the stage; false once the user closed the window or a stop
    // signal (SIGTERM, SIGINT) came.
    bool pump();

private:
    void windowEvent(unsigned char kind);

    bool down_ = false;
    bool background_ = false;
};

}  // namespace perch
