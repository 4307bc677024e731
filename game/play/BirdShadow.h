#pragma once

#include <memory>

#include "engine/render/Sprite.h"

// The bird's shadow on the ground: it stays on the bird's cell while the figure bobs above it,
// and shrinks and pales a little as the figure rises, so the cell the bird stands on is always
// plain to see.
class BirdShadow : public perch::Sprite {
public:
    static constexpr const char* kImage = "imgs/board/bird_shadow.png";
    static constexpr const char* kName = "Img_Shadow";
    // The figure's height above its rest at which the shadow is smallest.
    static constexpr float kFullRise = 80.0f;

    // Follows `body` (a sibling drawn over it); null when the picture cannot be loaded.
    static std::shared_ptr<BirdShadow> create(perch::Node* body);
    void update(float dt) override;

    // Scale and opacity for a rise above rest (0 standing, kFullRise at the top of a hop).
    static float scaleFor(float rise);
    static float opacityFor(float rise);

private:
    perch::Node* body_ = nullptr;
    float restY_ = 0;
};
