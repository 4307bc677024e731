// Pictures of the screens for a person to look at: set BRAMBLE_SCREEN_SHOTS to a folder and run
//   build/debug/tests/game_tests --gtest_filter='LayoutContentShots*'
// Without the variable the pictures go to a temporary folder; either way each must show a drawn
// screen.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "support/ScreenPreview.h"
#include "support/StageFixture.h"

using namespace testing_support;

namespace {

// Where the pictures go: the reviewer's folder, or a temporary one.
std::string shotsFolder() {
    const char* dir = std::getenv("BRAMBLE_SCREEN_SHOTS");
    const std::string folder =
        dir != nullptr ? std::string(dir) : ::testing::TempDir() + "bramble-layout-shots";
    std::filesystem::create_directories(folder);
    return folder;
}

// A drawn screen has art in it: many colours, not a cleared or one-colour frame.
::testing::AssertionResult drawnScreen(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        return ::testing::AssertionFailure() << path << ": " << IMG_GetError();
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        return ::testing::AssertionFailure() << path << ": " << SDL_GetError();
    }
    std::unordered_set<uint32_t> colours;
    for (int y = 0; y < rgba->h; y += 3) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch);
        for (int x = 0; x < rgba->w; x += 3) {
            colours.insert(row[x]);
        }
    }
    SDL_FreeSurface(rgba);
    if (colours.size() < 100) {
        return ::testing::AssertionFailure() << path << ": only " << colours.size() << " colours";
    }
    return ::testing::AssertionSuccess();
}

using LayoutContentShots = ShippedContentFixture;

}  // namespace

TEST_F(LayoutContentShots, EveryScreenOnEveryShape) {
    const std::string dir = shotsFolder();
    const std::pair<int, int> sizes[] = {{640, 960}, {480, 960}, {768, 1024}};
    for (PreviewScreen screen : {PreviewScreen::Logo, PreviewScreen::Home, PreviewScreen::Play,
                                 PreviewScreen::GameOver, PreviewScreen::Alert}) {
        for (auto [w, h] : sizes) {
            useScreenSize(w, h);
            ScreenPreview p = buildScreenPreview(screen);
            EXPECT_FALSE(p.roots.empty()) << previewName(screen);
            const std::string path = dir + "/" + previewName(screen) + "_" + std::to_string(w) +
                                     "x" + std::to_string(h) + ".png";
            ASSERT_TRUE(writeScreenPng(w, h, path)) << path;
            EXPECT_TRUE(drawnScreen(path));
        }
    }
}

// The same with the Chinese content first, as on a Chinese-language device.
TEST_F(LayoutContentShots, ChineseScreens) {
    perch::FileUtils::instance().setSearchPaths(
        {std::string(BRAMBLE_SOURCE_DIR) + "/res_cn", std::string(BRAMBLE_SOURCE_DIR) + "/res"});
    const std::string dir = shotsFolder();
    for (PreviewScreen screen :
         {PreviewScreen::Home, PreviewScreen::GameOver, PreviewScreen::Alert}) {
        useScreenSize(640, 960);
        ScreenPreview p = buildScreenPreview(screen, PreviewLanguage::Chinese);
        EXPECT_FALSE(p.roots.empty()) << previewName(screen);
        const std::string path = dir + "/" + previewName(screen) + "_cn_640x960.png";
        ASSERT_TRUE(writeScreenPng(640, 960, path)) << path;
        EXPECT_TRUE(drawnScreen(path));
    }
}
