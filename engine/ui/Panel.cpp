/*
 * Draws an optional colour fill and then an optional image under a container's content, and can
 * confine the whole subtree to the panel's rectangle. visit sets up the clip around the base
 * class's traversal, and draw paints the background, asking backgroundImageRegion which part of
 * the image to use.
 */
#include "engine/ui/Panel.h"

#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"

namespace perch {

std::shared_ptr<Panel> Panel::create() {
    return createInit<Panel>();
}

bool Panel::setBackgroundImage(const std::string& path) {
    if (path.empty()) {
        backgroundImage_.clear();
        backgroundTexture_.reset();
        return true;
    }
    // The lookup comes before any change, so a failure leaves the old path and texture as a
    // matching pair.
    auto tex = TextureCache::instance().get(path);
    if (!tex) {
        return false;
    }
    backgroundImage_ = path;
    backgroundTexture_ = std::move(tex);
    return true;
}

void Panel::visit(Renderer& renderer, const DrawState& parent) {
    // An invisible panel needs no clip, so it goes straight to the base class.
    if (!clipping_ || !isVisible()) {
        Widget::visit(renderer, parent);
        return;
    }
    // The frame as this visit will draw it, not as nodeToWorldTransform sees it: a subtree may be
    // drawn under another root transform.
    const Size& s = getContentSize();
    renderer.pushClip(transformedBounds(parent.transform * nodeToParentTransform(),
                                        Rect(0, 0, s.width, s.height)));
    Widget::visit(renderer, parent);
    // Each pushClip needs its popClip, or the clip would stay on for nodes drawn after this panel.
    renderer.popClip();
}

void Panel::draw(Renderer& renderer, const DrawState& state) {
    const Size& s = getContentSize();
    const Rect area(0, 0, s.width, s.height);
    if (backgroundType_ == BackgroundType::Solid && backgroundOpacity_ > 0) {
        DrawState fill = state;
        // Tints the background with the inherited colour. The product is computed as int, so it
        // does not overflow a byte: 200 * 128 / 255 gives 100.
        fill.color = {static_cast<uint8_t>(state.color.r * backgroundColor_.r / 255),
                      static_cast<uint8_t>(state.color.g * backgroundColor_.g / 255),
                      static_cast<uint8_t>(state.color.b * backgroundColor_.b / 255)};
        fill.opacity = state.opacity * (backgroundOpacity_ / 255.0f);
        renderer.drawQuad(nullptr, fill, area, Rect(0, 0, 1, 1));
    }
    if (backgroundTexture_) {
        renderer.drawQuad(backgroundTexture_.get(), state, area, backgroundImageRegion());
    }
}

Rect Panel::backgroundImageRegion() const {
    const Size& s = getContentSize();
    // Also falls back to the whole image without a texture or with an empty side, which keeps the
    // divisions below from a zero divisor.
    if (imageFit_ == ImageFit::Stretch || !backgroundTexture_ || s.width <= 0 || s.height <= 0 ||
        backgroundTexture_->width() <= 0 || backgroundTexture_->height() <= 0) {
        return Rect(0, 0, 1, 1);
    }
    const float panelAspect = s.width / s.height;
    const float imageAspect = static_cast<float>(backgroundTexture_->width()) /
                              static_cast<float>(backgroundTexture_->height());
    // The panel is wider in shape than the image, so the full width shows and the height is cut. A
    // 400 x 200 panel with a square image has aspects 2 and 1, so h is 0.5 and the region starts
    // at 0.25.
    if (panelAspect > imageAspect) {
        const float h = imageAspect / panelAspect;  // the middle band of the image's height
        return Rect(0, (1 - h) * 0.5f, 1, h);
    }
    const float w = panelAspect / imageAspect;
    return Rect((1 - w) * 0.5f, 0, w, 1);
}

std::shared_ptr<Widget> Panel::createCloneInstance() const {
    return Panel::create();
}

void Panel::copyProperties(const Widget& source) {
    Widget::copyProperties(source);
    if (const auto* src = dynamic_cast<const Panel*>(&source)) {
        backgroundType_ = src->backgroundType_;
        backgroundColor_ = src->backgroundColor_;
        backgroundOpacity_ = src->backgroundOpacity_;
        backgroundImage_ = src->backgroundImage_;
        // The clone shares the loaded texture, so nothing is looked up again.
        backgroundTexture_ = src->backgroundTexture_;
        imageFit_ = src->imageFit_;
        clipping_ = src->clipping_;
    }
}

}  // namespace perch
