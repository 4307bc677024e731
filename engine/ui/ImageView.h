#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace perch {

class Texture;

// An image stretched over its content size. By default it takes the image's own size; a size
// given by the layout is used once ignoreContentAdaptWithSize(false) is set.
class ImageView : public Widget {
public:
    static std::shared_ptr<ImageView> create();
    // Null when the image cannot be loaded.
    static std::shared_ptr<ImageView> create(const std::string& path);
    ImageView();
    bool init() override { return true; }
    bool init(const std::string& path) { return loadTexture(path); }

    // Replaces the image; keeps the current one (and returns false) when the new one cannot be
    // loaded. An empty path removes the image.
    bool loadTexture(const std::string& path);
    const std::string& getTexturePath() const { return path_; }
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    Size naturalSize() const override;

private:
    std::string path_;
    std::shared_ptr<Texture> texture_;
};

}  // namespace perch
