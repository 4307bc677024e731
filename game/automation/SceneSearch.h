#pragma once

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

// Finding the game's forms in the running scene for the console. The scene graph is asked, not
// the form registry: while one scene replaces another both scenes' forms live for a moment, and
// the old one's release empties the shared registry slot.

// The first node of type T under `node` (itself included), depth first, shown or not.
template <typename T>
T* firstOfType(perch::Node& node) {
    if (auto* found = dynamic_cast<T*>(&node)) {
        return found;
    }
    for (const auto& child : node.getChildren()) {
        if (T* found = firstOfType<T>(*child)) {
            return found;
        }
    }
    return nullptr;
}

// The same in the running scene; null when there is none.
template <typename T>
T* firstInRunningScene() {
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    return scene != nullptr ? firstOfType<T>(*scene) : nullptr;
}

// The topmost visible node of type T in the running scene, in drawing order: the one a player
// sees on top. Null when there is none.
template <typename T>
T* topmostInRunningScene() {
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    T* found = nullptr;
    if (scene != nullptr) {
        scene->walkDrawOrder([&found](perch::Node& n) {
            if (auto* t = dynamic_cast<T*>(&n)) {
                found = t;
            }
        });
    }
    return found;
}
