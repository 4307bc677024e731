#pragma once

#include <optional>
#include <vector>

// What the automation console reports and controls beyond the scene graph. The game's
// subsystems write into it (the sound manager notes music and effects; the platform
// stand-in reads whether a rewarded video is ready).
struct AutomationState {
    bool videoReady = true;
    std::optional<int> music;  // id of the playing music
    std::vector<int> effects;  // effect ids played since the last `state`

    static AutomationState& get();
};
