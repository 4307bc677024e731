#pragma once

#include <optional>
#include <vector>

// What the sound manager really handed to the audio engine, for the automation console to
// report beyond the scene graph.
struct SoundReport {
    std::optional<int> music;  // id of the playing music
    std::vector<int> effects;  // effect ids played since the last `state`

    static SoundReport& get();
};
