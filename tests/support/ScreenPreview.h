#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"

namespace perch {
class Node;
class Scene;
class Widget;
class Window;
}  // namespace perch

namespace testing_support {

// The game's screens put together from the shipped layout files, arranged the way their forms
// arrange them (the same GTools placement calls, the same z-orders), with sample content (a
// best score, a half-played board, a balance), so a test or a person can see what a player
// would see, on any screen size, without the forms themselves.
enum class PreviewScreen {
    Logo,      // UI_Logo
    Home,      // UI_Home under the menu in home mode
    Play,      // UI_Play with a sample board and bird, under the menu in game mode
    GameOver,  // the play screen with UI_GameOverDialog open (a new best, a video ready)
    Alert,     // the home screen with UI_TipDialog asking Yes or No
};

struct ScreenPreview {
    std::shared_ptr<perch::Scene> scene;
    // The root widget of each layout in the screen, by layout path ("ui/UI_Play.csb").
    std::map<std::string, perch::Widget*> roots;
    // The named widget under the root of that layout, or null.
    perch::Widget* find(const std::string& layout, const std::string& name) const;
};

// Stage frame and design size for a screen of that many pixels, as the game fixes them at launch
// (640 wide up to 2:3, 960 high beyond). Returns the design size.
perch::Size useScreenSize(int pixelWidth, int pixelHeight);

// The language of the sample texts; the caller puts res_cn first in the search paths to match.
enum class PreviewLanguage { English, Chinese };

// Builds the screen into a new scene of the current design size and makes it the running scene.
// Resources come from the current search paths. The scene is empty when a layout cannot load.
ScreenPreview buildScreenPreview(PreviewScreen screen,
                                 PreviewLanguage language = PreviewLanguage::English);
const char* previewName(PreviewScreen screen);

// The node's content rectangle in world (design) coordinates: the bounding box of its four
// corners after every transform of it and its ancestors.
perch::Rect worldRect(const perch::Node& node);

// Draws the running scene into a headless window of that many pixels and writes it as PNG.
// False when no window can be made or the file cannot be written.
bool writeScreenPng(int pixelWidth, int pixelHeight, const std::string& path);

}  // namespace testing_support
