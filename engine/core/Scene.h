#pragma once

#include "engine/core/Node.h"

namespace perch {

// The root of what the stage shows; its size is the design area.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
    bool init() override;
};

// A full-size container; forms and screens are built on it.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    bool init() override;
};

// A layer filled with one RGBA colour.
class ColorLayer : public Layer {
public:
    static std::shared_ptr<ColorLayer> create(const Color4B& color);
    static std::shared_ptr<ColorLayer> create(const Color4B& color, float width, float height);
    bool init() override { return Layer::init(); }
    bool initWithColor(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const DrawState& state) override;
};

}  // namespace perch
