/*
 * Gives scenes and layers the stage's design area as their size, read once when they are
 * initialised, and draws a colour layer as one untextured quad.
 */
#include "engine/core/Scene.h"

#include "engine/core/Renderer.h"
#include "engine/core/Stage.h"

namespace perch {

std::shared_ptr<Scene> Scene::create() {
    return createInit<Scene>();
}

bool Scene::init() {
    setContentSize(Stage::current().getWinSize());
    return true;
}

std::shared_ptr<Layer> Layer::create() {
    return createInit<Layer>();
}

bool Layer::init() {
    setContentSize(Stage::current().getWinSize());
    return true;
}

std::shared_ptr<ColorLayer> ColorLayer::create(const Color4B& color) {
    Size s = Stage::current().getWinSize();
    return create(color, s.width, s.height);
}

std::shared_ptr<ColorLayer> ColorLayer::create(const Color4B& color, float width, float height) {
    auto layer = std::make_shared<ColorLayer>();
    if (!layer->initWithColor(color, width, height)) {
        return nullptr;
    }
    return layer;
}

// The colour's alpha becomes the node's opacity, so it fades children too: with alpha 128 they
// draw at about half strength. create() calls this instead of init(), which would set the full
// design size.
bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
    setContentSize({width, height});
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void ColorLayer::draw(Renderer& renderer, const DrawState& state) {
    const Size& s = getContentSize();
    renderer.drawQuad(nullptr, state, Rect(0, 0, s.width, s.height), Rect(0, 0, 1, 1));
}

}  // namespace perch
