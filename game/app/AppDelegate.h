#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Geometry.h"

namespace perch {
class Scene;
}

// The design area for a screen of w x h pixels: keeps the screen's aspect, one side exactly
// 640 (width) or 960 (height), never narrower than 640 nor lower than 960.
perch::Size designSizeFor(float w, float h);

// The game's entry object: the desktop runner calls it as a phone's platform layer would.
class AppDelegate {
public:
    using SceneFactory = std::function<std::shared_ptr<perch::Scene>()>;

    AppDelegate();
    ~AppDelegate();

    // Colour 8/8/8/8, depth 24, stencil 8, no multisampling.
    void initGLContextAttrs();
    // The launch sequence; always reports success.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // Seed for rand() instead of the time (--seed).
    void setSeed(std::optional<uint32_t> seed) { seed_ = seed; }
    // The first scene; the logo scene unless a test or tool says otherwise.
    void setFirstScene(SceneFactory factory) { firstScene_ = std::move(factory); }

private:
    void initGameConfig();

    std::optional<uint32_t> seed_;
    SceneFactory firstScene_;
};
