// Pictures of the screens for a person to look at: set BRAMBLE_SCREEN_SHOTS to a folder and run
//   build/debug/tests/game_tests --gtest_filter='LayoutContentShots*'
// Without the variable the test only builds the screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "support/ScreenPreview.h"
#include "support/StageFixture.h"

using namespace testing_support;

namespace {

class LayoutContentShots : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        saved_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_SOURCE_DIR) + "/res"});
    }
    void TearDown() override {
        // The screen shapes tried here are not left to the tests that follow.
        stage().setFrameSize({640, 960});
        stage().setDesignResolution({640, 960});
        StageFixture::TearDown();
        perch::TextureCache::instance().clear();
        perch::FontCache::instance().clear();
        perch::FileUtils::instance().setSearchPaths(saved_);
    }
    std::vector<std::string> saved_;
};

}  // namespace

TEST_F(LayoutContentShots, EveryScreenOnEveryShape) {
    const char* dir = std::getenv("BRAMBLE_SCREEN_SHOTS");
    const std::pair<int, int> sizes[] = {{640, 960}, {480, 960}, {768, 1024}};
    for (PreviewScreen screen : {PreviewScreen::Logo, PreviewScreen::Home, PreviewScreen::Play,
                                 PreviewScreen::GameOver, PreviewScreen::Alert}) {
        for (auto [w, h] : sizes) {
            useScreenSize(w, h);
            ScreenPreview p = buildScreenPreview(screen);
            EXPECT_FALSE(p.roots.empty()) << previewName(screen);
            if (dir != nullptr) {
                std::filesystem::create_directories(dir);
                const std::string path = std::string(dir) + "/" + previewName(screen) + "_" +
                                         std::to_string(w) + "x" + std::to_string(h) + ".png";
                EXPECT_TRUE(writeScreenPng(w, h, path)) << path;
            }
        }
    }
}

// The same with the Chinese content first, as on a Chinese-language device.
TEST_F(LayoutContentShots, ChineseScreens) {
    perch::FileUtils::instance().setSearchPaths(
        {std::string(BRAMBLE_SOURCE_DIR) + "/res_cn", std::string(BRAMBLE_SOURCE_DIR) + "/res"});
    const char* dir = std::getenv("BRAMBLE_SCREEN_SHOTS");
    for (PreviewScreen screen :
         {PreviewScreen::Home, PreviewScreen::GameOver, PreviewScreen::Alert}) {
        useScreenSize(640, 960);
        ScreenPreview p = buildScreenPreview(screen, PreviewLanguage::Chinese);
        EXPECT_FALSE(p.roots.empty()) << previewName(screen);
        if (dir != nullptr) {
            std::filesystem::create_directories(dir);
            const std::string path =
                std::string(dir) + "/" + previewName(screen) + "_cn_640x960.png";
            EXPECT_TRUE(writeScreenPng(640, 960, path)) << path;
        }
    }
}
