#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Renderer.h"

namespace perch {

class Texture;

// An image, or a rectangle of one, drawn at its content size.
class Sprite : public Node {
public:
    // Null when the image cannot be found or read.
    static std::shared_ptr<Sprite> create(const std::string& path);
    static std::shared_ptr<Sprite> create(const std::string& path, const Rect& rectInPixels);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture>& texture);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture>& texture,
                                                     const Rect& rectInPixels);
    Sprite();
    bool init() override { return true; }
    bool initWithTexture(const std::shared_ptr<Texture>& texture, const Rect& rectInPixels);

    // Replaces the image; keeps the current one when the new one cannot be loaded.
    bool setTexture(const std::string& path);
    void setTexture(const std::shared_ptr<Texture>& texture);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    void setTextureRect(const Rect& rectInPixels);
    const Rect& getTextureRect() const { return rect_; }
    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }
    void setBlendMode(BlendMode b) { blend_ = b; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    bool flipX_ = false;
    bool flipY_ = false;
    BlendMode blend_ = BlendMode::Alpha;
};

}  // namespace perch
