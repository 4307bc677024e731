// A picture of the touch trail for a person to look at (the touch manager itself never shows
// it): set BRAMBLE_SCREEN_SHOTS to a folder and run
//   build/debug/tests/game_tests --gtest_filter='TouchTrailShots*'
// Without the variable the test only draws the stroke.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "gesture/CTouchManager.h"
#include "support/ScreenPreview.h"
#include "support/StageFixture.h"

using namespace testing_support;

namespace {

class TouchTrailShots : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        perch::setLogSink([](const std::string&) {});
        saved_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_SOURCE_DIR) + "/res"});
    }
    void TearDown() override {
        StageFixture::TearDown();
        perch::TextureCache::instance().clear();
        perch::FontCache::instance().clear();
        perch::FileUtils::instance().setSearchPaths(saved_);
        perch::resetLogSink();
    }
    std::vector<std::string> saved_;
};

}  // namespace

TEST_F(TouchTrailShots, TheTrailOverThePlayScreen) {
    useScreenSize(640, 960);
    ScreenPreview preview = buildScreenPreview(PreviewScreen::Play);
    ASSERT_FALSE(preview.roots.empty());
    auto manager = CTouchManager::create(preview.scene.get(), nullptr, nullptr);
    ASSERT_NE(manager, nullptr);
    preview.scene->addChild(manager, 100);
    manager->addTouchCallback();

    // Halfway through a stroke down across the board.
    auto& events = stage().events();
    events.queueTouch(perch::TouchPhase::Began, 0, {200, 700});
    frames(1);
    for (int i = 1; i <= 20; ++i) {
        events.queueTouch(perch::TouchPhase::Moved, 0, {200 + 6.0f * i, 700 - 12.0f * i});
        frames(1);
    }
    perch::Node* effect = manager->getEffectNode();
    ASSERT_EQ(effect->getChildrenCount(), 1u);
    effect->setVisible(true);  // for the picture only

    if (const char* dir = std::getenv("BRAMBLE_SCREEN_SHOTS")) {
        std::filesystem::create_directories(dir);
        const std::string path = std::string(dir) + "/touch_trail_640x960.png";
        EXPECT_TRUE(writeScreenPng(640, 960, path)) << path;
    }
    events.queueTouch(perch::TouchPhase::Ended, 0, {320, 460});
    frames(1);
    EXPECT_FALSE(effect->isVisible());
}
