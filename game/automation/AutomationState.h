#pragma once

#include <optional>
#include <vector>

// What the automation console reports beyond the scene graph: the sound manager notes music
// and effects here. (The console asks the platform bridge itself whether a video is ready.)
struct AutomationState {
    std::optional<int> music;  // id of the playing music
    std::vector<int> effects;  // effect ids played since the last `state`

    static AutomationState& get();
};
