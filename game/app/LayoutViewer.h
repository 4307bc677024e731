#pragma once

#include <memory>
#include <string>

namespace perch {
class Scene;
}

// A scene that shows one layout file on its own, stretched to the window as the game's screens
// stretch their roots, for designers checking a layout without playing to it.
class LayoutViewer {
public:
    // Null when the layout cannot be loaded.
    static std::shared_ptr<perch::Scene> scene(const std::string& layoutPath);
};
