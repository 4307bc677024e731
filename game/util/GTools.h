#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace perch {
class Node;
class Widget;
}  // namespace perch

// General tools: time, random numbers, widget lookup and placement, language. Stateless but
// for the random numbers' generator.
class GTools {
public:
    static GTools* getInstance();

    // Wall-clock seconds since the epoch (the engine's clock, which tests can move).
    int64_t currentMachineTime() const;
    // "m:ss" with the hours dropped: 3725 -> "2:05".
    std::string intToTime(int seconds) const;
    // min + r % count, r from the game's own generator (GameRandom, the Linux C library's
    // rand sequence on every platform): count is the number of possible values.
    int random(int min, int count) const;
    // As srand for random(): the same seed, the same draws.
    void seedRandom(uint32_t seed) const;

    // Depth-first search of the root and its descendants; null root gives null.
    perch::Widget* getWidget(perch::Node* root, const std::string& name) const;
    // The text a label (Text or TextAtlas) shows; "" for anything else or null.
    std::string getWidgetText(const perch::Widget* widget) const;
    // Sets the text of a label (Text or TextAtlas); anything else or null is left alone.
    void setWidgetText(perch::Widget* widget, const std::string& text) const;
    // Shows or hides the named widget ("enabled" means shown).
    void setWidgetEnabled(perch::Node* root, const std::string& name, bool enabled) const;
    // Places the named widget by its percent position relative to the window.
    void refreshPositionByScreen(perch::Node* root, const std::string& name, bool resize) const;
    // Places the named widget by its percent position relative to the container.
    void refreshPositionByParent(perch::Node* container, const std::string& name,
                                 bool resize) const;

    // Applies layout codes in turn until one is 0 or below; codes above 16 are skipped.
    template <typename... Codes>
    void autoLayoutNode(perch::Node* node, Codes... codes) const {
        applyLayoutCodes(node, std::vector<int>{static_cast<int>(codes)...});
    }
    void applyLayoutCodes(perch::Node* node, const std::vector<int>& codes) const;

    // The node's position in world coordinates.
    perch::Vec2 toWorldPoint(perch::Node* node) const;
    // The node's bounding box with its origin in world coordinates.
    perch::Rect toWorldRect(perch::Node* node) const;

    // The engine's language code; 1 is Chinese.
    int getCurrentSysLanguage() const;
    bool isChineseLanguage() const { return getCurrentSysLanguage() == 1; }

private:
    GTools() = default;
};
