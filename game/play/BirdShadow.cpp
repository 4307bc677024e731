/*
 * Keeps a sprite in step with another node's height: create notes where the body rests, and the
 * per-frame update turns its rise above that into scale and opacity.
 */
#include "play/BirdShadow.h"

#include <algorithm>

#include "engine/render/Texture.h"

std::shared_ptr<BirdShadow> BirdShadow::create(perch::Node* body) {
    auto shadow = std::make_shared<BirdShadow>();
    const auto texture = perch::TextureCache::instance().get(kImage);
    if (!texture ||
        !shadow->initWithTexture(texture, perch::Rect(0, 0, static_cast<float>(texture->width()),
                                                      static_cast<float>(texture->height())))) {
        return nullptr;
    }
    shadow->setName(kName);
    shadow->body_ = body;
    // Read once, so the body must be at rest when create is called.
    shadow->restY_ = body != nullptr ? body->getPositionY() : 0.0f;
    shadow->scheduleUpdate();
    return shadow;
}

float BirdShadow::scaleFor(float rise) {
    const float t = std::clamp(rise / kFullRise, 0.0f, 1.0f);
    return 1.0f - 0.3f * t;
}

float BirdShadow::opacityFor(float rise) {
    // A rise of 40 gives t = 0.5 and 197.6, which update cuts to 197; beyond kFullRise it stays at
    // 140.
    const float t = std::clamp(rise / kFullRise, 0.0f, 1.0f);
    return 255.0f * (1.0f - 0.45f * t);
}

void BirdShadow::update(float /*dt*/) {
    if (body_ == nullptr) {
        return;
    }
    const float rise = body_->getPositionY() - restY_;
    setScale(scaleFor(rise));
    setOpacity(static_cast<uint8_t>(opacityFor(rise)));
}
