#include "util/Scenery.h"

#include <cmath>

#include "engine/ui/Widget.h"

namespace {

// Enough for a 16:9 window from a 2:3 picture, with room to spare; a bound, not a goal.
constexpr int kMaxCopiesEachSide = 8;

}  // namespace

void extendSideways(perch::Widget* image, float winWidth) {
    if (image == nullptr || image->getParent() == nullptr) {
        return;
    }
    const float s = std::fabs(image->getScaleX());
    const float w = image->getContentSize().width * s;
    if (w <= 1.0f) {
        return;
    }
    const float anchorX = image->getAnchorPoint().x;
    const float left = image->getPositionX() - anchorX * w;
    perch::Node* parent = image->getParent();
    const int z = image->getLocalZOrder();
    for (int side : {-1, 1}) {
        for (int k = 1; k <= kMaxCopiesEachSide; ++k) {
            const float copyLeft = left + static_cast<float>(side * k) * w;
            if (copyLeft >= winWidth || copyLeft + w <= 0.0f) {
                break;
            }
            auto copy = image->clone();
            if (!copy) {
                return;
            }
            const bool mirrored = k % 2 == 1;
            copy->setScaleX(mirrored ? -s : s);
            // With a negative scale the picture lies on the other side of its anchor.
            copy->setPosition(copyLeft + w * (mirrored ? 1.0f - anchorX : anchorX),
                              image->getPositionY());
            copy->setName(image->getName() + "_Side");
            parent->addChild(copy, z - 1);
        }
    }
}

void coverWindow(perch::Widget* image, const perch::Size& win) {
    if (image == nullptr) {
        return;
    }
    const perch::Size& s = image->getContentSize();
    if (s.width <= 0 || s.height <= 0 || win.width <= 0 || win.height <= 0) {
        return;
    }
    // A hair of tolerance, so an exact 2:3 window keeps the plain stretch.
    if (win.width / win.height <= s.width / s.height * 1.001f) {
        image->setScaleX(win.width / s.width);
        image->setScaleY(win.height / s.height);
        return;
    }
    const float scale = win.height / s.height;
    image->setScale(scale);
    image->setPosition(
        (win.width - s.width * scale) * 0.5f + image->getAnchorPoint().x * s.width * scale,
        image->getAnchorPoint().y * s.height * scale);
    extendSideways(image, win.width);
}
