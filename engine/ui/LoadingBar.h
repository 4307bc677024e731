#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace perch {

class Texture;

// A bar that shows the leading part of its image: percent 0 to 100 of its width, filled from the
// left or from the right.
class LoadingBar : public Widget {
public:
    enum class Direction { Left, Right };

    static std::shared_ptr<LoadingBar> create();
    // Null when the image cannot be loaded.
    static std::shared_ptr<LoadingBar> create(const std::string& path, float percent = 0);
    LoadingBar();
    bool init() override { return true; }
    bool init(const std::string& path, float percent);

    // Keeps the current image (and returns false) when the new one cannot be loaded.
    bool loadTexture(const std::string& path);
    const std::string& getTexturePath() const { return path_; }
    // Clamped to 0..100; not-a-number counts as 0.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    Size naturalSize() const override;

private:
    std::string path_;
    std::shared_ptr<Texture> texture_;
    float percent_ = 0;
    Direction direction_ = Direction::Left;
};

}  // namespace perch
