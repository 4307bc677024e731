/*
 * Draws a texture cut to percent_ of its width, anchored at the left or right edge. loadTexture
 * supplies the image and with it the natural size, while setPercent and the direction only change
 * what the next draw shows.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"

namespace perch {

std::shared_ptr<LoadingBar> LoadingBar::create() {
    return createInit<LoadingBar>();
}

std::shared_ptr<LoadingBar> LoadingBar::create(const std::string& path, float percent) {
    return createInit<LoadingBar>(path, percent);
}

LoadingBar::LoadingBar() {
    setAnchorPoint({0.5f, 0.5f});
    ignoreContentAdaptWithSize(true);
}

bool LoadingBar::init(const std::string& path, float percent) {
    if (!loadTexture(path)) {
        return false;
    }
    setPercent(percent);
    return true;
}

bool LoadingBar::loadTexture(const std::string& path) {
    auto tex = TextureCache::instance().get(path);
    if (!tex) {
        return false;
    }
    // The fields change only after the lookup succeeded, so the path and texture always match.
    path_ = path;
    texture_ = std::move(tex);
    naturalSizeChanged();
    return true;
}

void LoadingBar::setPercent(float percent) {
    // NaN is caught first because std::clamp would let it through.
    percent_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

Size LoadingBar::naturalSize() const {
    if (!texture_) {
        return {};
    }
    return {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
}

void LoadingBar::draw(Renderer& renderer, const DrawState& state) {
    const float f = percent_ / 100.0f;
    if (!texture_ || f <= 0) {
        return;
    }
    const Size& s = getContentSize();
    const float w = s.width * f;
    if (direction_ == Direction::Left) {
        renderer.drawQuad(texture_.get(), state, Rect(0, 0, w, s.height), Rect(0, 0, f, 1));
    } else {
        // Quad and texture region shrink together, so the image is cut and not squeezed. At 25% of
        // a 200-point bar the quad starts at 150 and shows the texture from 0.75 to 1.
        renderer.drawQuad(texture_.get(), state, Rect(s.width - w, 0, w, s.height),
                          Rect(1 - f, 0, f, 1));
    }
}

std::shared_ptr<Widget> LoadingBar::createCloneInstance() const {
    return LoadingBar::create();
}

void LoadingBar::copyProperties(const Widget& source) {
    if (const auto* src = dynamic_cast<const LoadingBar*>(&source)) {
        path_ = src->path_;
        texture_ = src->texture_;
        percent_ = src->percent_;
        direction_ = src->direction_;
    }
    // Runs last, so the texture is already in place if the base asks for naturalSize.
    Widget::copyProperties(source);
}

}  // namespace perch
