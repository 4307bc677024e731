#pragma once

#include <SDL.h>

#include <vector>

namespace perch {

// How the desktop's keyboard and game controllers become the game's keys (perch::KeyCode):
// arrows and WASD move, Space holds the energy button, Enter presses a dialog's main button,
// Escape is back; a controller's d-pad and left stick are the arrows, A is Space, B is back and
// Start is Enter.

// The game's key for a keyboard key, or 0. Letters by their place on the keyboard, so WASD are
// the same four keys on every layout.
int gameKeyFor(const SDL_Keysym& key);
// The game's key for a controller button, or 0.
int gameKeyForButton(Uint8 button);

struct KeyChange {
    int key = 0;
    bool pressed = false;
    bool operator==(const KeyChange&) const = default;
};

// The left stick as a d-pad: one direction per axis at a time, pressed when the stick is pushed
// past kPress and released when it comes back under kRelease, so a stick resting near the
// threshold does not chatter.
class StickAsPad {
public:
    static constexpr int kPress = 16000;  // of 32767
    static constexpr int kRelease = 9000;

    // The key changes an axis motion makes (other axes make none).
    std::vector<KeyChange> move(Uint8 axis, Sint16 value);
    // Releases whatever the stick holds (the controller went away).
    std::vector<KeyChange> releaseAll();

private:
    int x_ = 0;
    int y_ = 0;
};

}  // namespace perch
