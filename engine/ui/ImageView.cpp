/*
 * Draws one texture stretched over the widget's content size. Loading replaces the path and the
 * texture together and then calls naturalSizeChanged(), so the base class can react to the new
 * image size that naturalSize() reports. A clone shares the texture through its shared_ptr instead
 * of loading the file again.
 */
#include "engine/ui/ImageView.h"

#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"

namespace perch {

std::shared_ptr<ImageView> ImageView::create() {
    return createInit<ImageView>();
}

std::shared_ptr<ImageView> ImageView::create(const std::string& path) {
    return createInit<ImageView>(path);
}

ImageView::ImageView() {
    setAnchorPoint({0.5f, 0.5f});
    ignoreContentAdaptWithSize(true);
}

bool ImageView::loadTexture(const std::string& path) {
    if (path.empty()) {
        path_.clear();
        texture_.reset();
        naturalSizeChanged();
        return true;
    }
    // The result stays in a local until it is known to be good, so a failed load leaves path_ and
    // texture_ as they were.
    auto tex = TextureCache::instance().get(path);
    if (!tex) {
        return false;
    }
    path_ = path;
    texture_ = std::move(tex);
    naturalSizeChanged();
    return true;
}

Size ImageView::naturalSize() const {
    if (!texture_) {
        return {};
    }
    return {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
}

void ImageView::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_) {
        return;
    }
    const Size& s = getContentSize();
    renderer.drawQuad(texture_.get(), state, Rect(0, 0, s.width, s.height), Rect(0, 0, 1, 1));
}

std::shared_ptr<Widget> ImageView::createCloneInstance() const {
    return ImageView::create();
}

void ImageView::copyProperties(const Widget& source) {
    if (const auto* src = dynamic_cast<const ImageView*>(&source)) {
        path_ = src->path_;
        texture_ = src->texture_;
    }
    // The base copy comes last, so naturalSize() already answers for the copied texture if it is
    // asked.
    Widget::copyProperties(source);
}

}  // namespace perch
