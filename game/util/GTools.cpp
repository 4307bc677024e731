/*
 * Gives the game its clock reading, random draws, time text, and the finding and placing of
 * widgets. The calls that take a widget's name go through getWidget, a search of the node tree,
 * and do nothing when the name is not found. Placement works either from a widget's percent
 * values, against the window or a container, or from a list of layout codes that adapt a 640 by
 * 960 layout to the real window. The world-coordinate helpers convert through the node's parent,
 * because a node's position is given in its parent's space.
 */
#include "util/GTools.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/Node.h"
#include "engine/core/Stage.h"
#include "engine/platform/Language.h"
#include "engine/platform/WallClock.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "util/ScreenMetrics.h"

namespace {
GTools* g_tools = nullptr;
}

GTools* GTools::getInstance() {
    if (g_tools == nullptr) {
        // Made on the first call; with std::nothrow a failed allocation gives a null return
        // instead of an exception.
        g_tools = new (std::nothrow) GTools();
    }
    return g_tools;
}

int64_t GTools::currentMachineTime() const {
    // A clock set before 1970 reads as 1970: times are saved as seconds since then, and a
    // negative one would read back as a time a 32-bit build wrapped after 2038.
    const int64_t now = perch::WallClock::now();
    return now < 0 ? 0 : now;
}

std::string GTools::intToTime(int seconds) const {
    // The second remainder drops whole hours: 3599 gives "59:59" and 3600 gives "0:00".
    const int minutes = (seconds / 60) % 60;
    const int secs = seconds % 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", minutes, secs);
    return buf;
}

int GTools::random(int min, int count) const {
    // A count of 0 or less would divide by zero; there is then only one possible value.
    if (count <= 0) {
        // Returns before a number is drawn, so such a call does not advance the random sequence.
        return min;
    }
    // The upper end is min + count - 1: a min of 3 and a count of 4 give 3 to 6.
    return min + std::rand() % count;
}

namespace {

perch::Widget* findWidget(perch::Node* node, const std::string& name) {
    // The node itself is tested before its children, so with duplicate names the first in
    // depth-first order wins. A node that is no Widget cannot match, but its children are still
    // searched.
    if (auto* w = dynamic_cast<perch::Widget*>(node); w != nullptr && w->getName() == name) {
        return w;
    }
    for (const auto& child : node->getChildren()) {
        if (perch::Widget* found = findWidget(child.get(), name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

perch::Widget* GTools::getWidget(perch::Node* root, const std::string& name) const {
    // findWidget uses its node without a check, so null has to be stopped here.
    return root != nullptr ? findWidget(root, name) : nullptr;
}

void GTools::setWidgetEnabled(perch::Node* root, const std::string& name, bool enabled) const {
    if (perch::Widget* w = getWidget(root, name)) {
        w->setVisible(enabled);
    }
}

void GTools::refreshPositionByScreen(perch::Node* root, const std::string& name,
                                     bool resize) const {
    perch::Widget* w = getWidget(root, name);
    if (w == nullptr) {
        return;
    }
    const perch::Size win = perch::Stage::current().getWinSize();
    // Both percents are fractions (0.5 is half) and are read before either setter runs, so nothing
    // the setters change can affect the result.
    const perch::Vec2 size = w->getSizePercent();
    const perch::Vec2 pos = w->getPositionPercent();
    if (resize) {
        w->setContentSize({size.x * win.width, size.y * win.height});
    }
    // setPosition works in the parent's space, so the widget lands at that share of the window
    // only if the parent's origin and scale match the window's.
    w->setPosition(pos.x * win.width, pos.y * win.height);
}

void GTools::refreshPositionByParent(perch::Node* container, const std::string& name,
                                     bool resize) const {
    if (container == nullptr) {
        return;
    }
    // Read before the search, as a resize of the target must not change its own frame.
    const perch::Size box = container->getContentSize();
    // The search starts at the container itself, so a container bearing the name is its own
    // target.
    perch::Widget* w = getWidget(container, name);
    if (w == nullptr) {
        return;
    }
    const perch::Vec2 size = w->getSizePercent();
    const perch::Vec2 pos = w->getPositionPercent();
    if (resize) {
        w->setContentSize({size.x * box.width, size.y * box.height});
    }
    // The container's scale goes into the position but not into the size above: with a width of
    // 200, a scale of 1.5 and percents of 0.5, x becomes 150 and the width 100.
    w->setPosition(pos.x * box.width * container->getScaleX(),
                   pos.y * box.height * container->getScaleY());
}

void GTools::applyLayoutCodes(perch::Node* node, const std::vector<int>& codes) const {
    if (node == nullptr) {
        return;
    }
    const perch::Size win = perch::Stage::current().getWinSize();
    const float w = win.width;
    const float h = win.height;
    // Keeps the distance to the top edge of the 960-high layout: y 900 in a window 1136 high
    // becomes 1136 - (960 - 900) = 1076. It starts from the current y, so applying it twice moves
    // the node twice.
    auto keepTop = [&] { node->setPositionY(h - (960.0f - node->getPositionY())); };
    // The same for the right edge of the 640-wide layout: x 600 in a window 720 wide becomes 720 -
    // (640 - 600) = 680.
    auto keepRight = [&] { node->setPositionX(w - (640.0f - node->getPositionX())); };
    // Each code works on what the earlier ones left, so order matters: scaling the position (15)
    // before keeping the top distance (1) differs from the reverse.
    for (int code : codes) {
        // Ends the whole list rather than skipping one entry: of 1, 0, 4 only the 1 is applied.
        if (code <= 0) {
            break;
        }
        switch (code) {
            case 1:
                keepTop();
                break;
            case 2:
            case 3:
                break;  // distances to the bottom and left edges are kept as they are
            case 4:
                keepRight();
                break;
            case 5:
                node->setPosition(w / 2, h / 2);
                break;
            case 6:
                node->setPositionX(w / 2);
                break;
            case 7:
                node->setPositionY(h / 2);
                break;
            case 8:
                node->setPositionX(w / 2);
                keepTop();
                break;
            case 9:
                node->setPositionX(w / 2);
                break;
            case 10:
                node->setPositionY(h / 2);
                break;
            case 11:
                node->setPositionY(h / 2);
                keepRight();
                break;
            case 12:
                // Multiplies the scale the node already has, so its own scaling is kept, and a
                // second pass over the same node compounds it.
                node->setScaleX(node->getScaleX() * GAME_SCALE_X);
                node->setScaleY(node->getScaleY() * GAME_SCALE_Y);
                break;
            case 13:
                node->setScaleX(node->getScaleX() * GAME_SCALE_X);
                break;
            case 14:
                node->setScaleY(node->getScaleY() * GAME_SCALE_Y);
                break;
            case 15:
                node->setPosition(node->getPositionX() * GAME_SCALE_X,
                                  node->getPositionY() * GAME_SCALE_Y);
                break;
            case 16: {
                // Changes the content size and leaves the node's scale alone, unlike code 12.
                const perch::Size s = node->getContentSize();
                node->setContentSize({s.width * GAME_SCALE_X, s.height * GAME_SCALE_Y});
                break;
            }
            default:
                break;  // unknown codes are skipped
        }
    }
}

perch::Vec2 GTools::toWorldPoint(perch::Node* node) const {
    if (node == nullptr) {
        return {};
    }
    perch::Node* parent = node->getParent();
    // A node without a parent has nothing to convert through, so its own position is returned as
    // it is.
    return parent != nullptr ? parent->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
}

std::string GTools::getWidgetText(const perch::Widget* widget) const {
    // dynamic_cast turns a null widget into null, so null falls through both tests to the empty
    // string.
    if (const auto* atlas = dynamic_cast<const perch::TextAtlas*>(widget)) {
        return atlas->getString();
    }
    if (const auto* label = dynamic_cast<const perch::Text*>(widget)) {
        return label->getString();
    }
    return "";
}

void GTools::setWidgetText(perch::Widget* widget, const std::string& text) const {
    if (auto* atlas = dynamic_cast<perch::TextAtlas*>(widget)) {
        atlas->setString(text);
    } else if (auto* label = dynamic_cast<perch::Text*>(widget)) {
        label->setString(text);
    }
}

perch::Rect GTools::toWorldRect(perch::Node* node) const {
    if (node == nullptr) {
        return {};
    }
    perch::Rect box = node->getBoundingBox();
    if (perch::Node* parent = node->getParent()) {
        // Only the origin is converted; the width and height stay in the parent's units, so a
        // scaled parent does not change them.
        box.origin = parent->convertToWorldSpace(box.origin);
    }
    return box;
}

int GTools::getCurrentSysLanguage() const {
    // The number is the engine's own enum value, and isChineseLanguage compares it with 1, so that
    // numbering must hold.
    return static_cast<int>(perch::currentLanguage());
}
