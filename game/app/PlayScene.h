#pragma once

#include <memory>

namespace perch {
class Scene;
}

class PlayForm;

// A scene that holds only the play screen: what launch shows until the scene flow (logo, home,
// game) takes over.
class PlayScene {
public:
    // Named "game", the pale cyan layer at z-order -1 and the play screen at 1. Null when the
    // play screen cannot be built.
    static std::shared_ptr<perch::Scene> scene();
};
