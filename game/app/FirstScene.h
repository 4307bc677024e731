#pragma once

#include <memory>

namespace perch {
class Scene;
}

// What launch shows until the scene flow takes over: the title on the game's sky colour.
class FirstScene {
public:
    static std::shared_ptr<perch::Scene> scene();
};
