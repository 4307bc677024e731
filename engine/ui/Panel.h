#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace perch {

class Texture;

// A container widget with an optional solid background colour and background image, both
// stretched over its content size. With clipping on, the panel and its subtree draw only inside
// its rectangle and touches outside it do not reach its descendants. Clips are axis-aligned: a
// rotated panel draws into the upright box around its rectangle on screen, while touches still
// follow the rotated rectangle itself.
class Panel : public Widget {
public:
    enum class BackgroundType { None, Solid };
    // How the background image meets the panel: stretched over it, or scaled uniformly to cover
    // it, centred and cut at the sides or top and bottom (a backdrop that must keep its shape
    // on any window).
    enum class ImageFit { Stretch, Cover };

    static std::shared_ptr<Panel> create();
    bool init() override { return true; }

    void setBackgroundColorType(BackgroundType type) { backgroundType_ = type; }
    BackgroundType getBackgroundColorType() const { return backgroundType_; }
    void setBackgroundColor(const Color3B& color) { backgroundColor_ = color; }
    const Color3B& getBackgroundColor() const { return backgroundColor_; }
    void setBackgroundColorOpacity(uint8_t opacity) { backgroundOpacity_ = opacity; }
    uint8_t getBackgroundColorOpacity() const { return backgroundOpacity_; }
    // An empty path removes the image. False (image unchanged) when it cannot be loaded.
    bool setBackgroundImage(const std::string& path);
    const std::string& getBackgroundImage() const { return backgroundImage_; }
    void setBackgroundImageFit(ImageFit fit) { imageFit_ = fit; }
    ImageFit getBackgroundImageFit() const { return imageFit_; }
    // The part of the image drawn, in texture fractions (all of it when stretched).
    Rect backgroundImageRegion() const;

    // Off by default; lists turn it on.
    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }

    void visit(Renderer& renderer, const DrawState& parent) override;
    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    bool clipsTouches() const override { return clipping_; }

private:
    BackgroundType backgroundType_ = BackgroundType::None;
    Color3B backgroundColor_;
    uint8_t backgroundOpacity_ = 255;
    std::string backgroundImage_;
    std::shared_ptr<Texture> backgroundTexture_;
    ImageFit imageFit_ = ImageFit::Stretch;
    bool clipping_ = false;
};

}  // namespace perch
