/*
 * Draws a rectangle of a texture as one quad stretched to the node's content size. The create
 * functions lead to initWithTexture, which stores the texture and its pixel rectangle; draw later
 * turns that rectangle into texture coordinates, applies the flips and hands the quad to the
 * renderer.
 */
#include "engine/render/Sprite.h"

#include "engine/render/Texture.h"

namespace perch {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<Sprite> Sprite::create(const std::string& path) {
    return createWithTexture(TextureCache::instance().get(path));
}

std::shared_ptr<Sprite> Sprite::create(const std::string& path, const Rect& rectInPixels) {
    return createWithTexture(TextureCache::instance().get(path), rectInPixels);
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture>& texture) {
    if (!texture) {
        return nullptr;
    }
    return createWithTexture(texture, Rect(0, 0, static_cast<float>(texture->width()),
                                           static_cast<float>(texture->height())));
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture>& texture,
                                                  const Rect& rectInPixels) {
    auto s = std::make_shared<Sprite>();
    if (!s->initWithTexture(texture, rectInPixels)) {
        return nullptr;
    }
    return s;
}

bool Sprite::initWithTexture(const std::shared_ptr<Texture>& texture, const Rect& rectInPixels) {
    if (!texture) {
        return false;
    }
    texture_ = texture;
    setTextureRect(rectInPixels);
    return true;
}

bool Sprite::setTexture(const std::string& path) {
    auto tex = TextureCache::instance().get(path);
    if (!tex) {
        return false;
    }
    setTexture(tex);
    return true;
}

// Null is accepted: the sprite then draws nothing but keeps its rectangle and content size.
// Another texture resets the rectangle to the whole image.
void Sprite::setTexture(const std::shared_ptr<Texture>& texture) {
    texture_ = texture;
    if (texture_) {
        setTextureRect(Rect(0, 0, static_cast<float>(texture_->width()),
                            static_cast<float>(texture_->height())));
    }
}

// Also sets the content size to the rectangle's, so a custom size must be set after this call; it
// then stretches the same texels.
void Sprite::setTextureRect(const Rect& rectInPixels) {
    rect_ = rectInPixels;
    setContentSize(rect_.size);
}

void Sprite::draw(Renderer& renderer, const DrawState& state) {
    // A zero width or height would divide by zero below.
    if (!texture_ || texture_->width() == 0 || texture_->height() == 0) {
        return;
    }
    const float tw = static_cast<float>(texture_->width());
    const float th = static_cast<float>(texture_->height());
    Rect uv(rect_.minX() / tw, rect_.minY() / th, rect_.size.width / tw, rect_.size.height / th);
    // Starts at the far edge and runs backwards: u 0.25 with width 0.5 becomes 0.75 with width
    // -0.5, mirroring the sampling while the quad stays in place.
    if (flipX_) {
        uv = Rect(uv.maxX(), uv.minY(), -uv.size.width, uv.size.height);
    }
    if (flipY_) {
        uv = Rect(uv.minX(), uv.maxY(), uv.size.width, -uv.size.height);
    }
    const Size& cs = getContentSize();
    renderer.drawQuad(texture_.get(), state, Rect(0, 0, cs.width, cs.height), uv, blend_);
}

}  // namespace perch
