/*
 * Checks the launch of the app from the screen size to the first scene: design resolution, saved
 * defaults, order of the resource folders and the pause in the background. All of this acts on
 * process-wide objects such as the stage, the settings store and the file search paths, so the
 * fixture points them at a temporary folder before each test and puts them back afterwards. A test
 * may launch more than once; the settings stay open in between, which is how a later start of an
 * installed game is played out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppDelegate.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/WallClock.h"
#include "save/SaveManage.h"
#include "support/SettingsFixture.h"
#include "util/ScreenMetrics.h"

namespace fs = std::filesystem;

TEST(DesignSize, KeepsTheScreensAspect) {
    struct Case {
        float w, h, dw, dh;
    };
    // The result is the smallest size of the same shape that is at least 640 wide and 960 high.
    // 480x960 grows to 640x1280; 768x1024 at 640 wide would be only about 853 high, so the height
    // becomes 960 and the width 720.
    const Case cases[] = {
        {640, 960, 640, 960},          {480, 960, 640, 1280},
        {768, 1024, 720, 960},         {960, 960, 960, 960},
        {1280, 720, 1706.6667f, 960},  {1080, 1620, 640, 960},
        {1080, 1920, 640, 1137.7778f}, {2, 3, 640, 960},
    };
    for (const auto& c : cases) {
        const perch::Size d = designSizeFor(c.w, c.h);
        EXPECT_NEAR(d.width, c.dw, 1e-2) << c.w << "x" << c.h;
        EXPECT_NEAR(d.height, c.dh, 1e-2) << c.w << "x" << c.h;
    }
}

// Runs the real launch sequence against a temporary data folder and a resource root whose
// res/ and res_cn/ hold marker files.
class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/bramble-launch-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ + "/res");
        fs::create_directories(root_ + "/res_cn");
        // The same name with different text shows which folder is searched first; only.txt,
        // present in res alone, shows whether the search falls back to it.
        write(root_ + "/res/both.txt", "res");
        write(root_ + "/res_cn/both.txt", "res_cn");
        write(root_ + "/res/only.txt", "only res");
        auto& files = perch::FileUtils::instance();
        savedRoot_ = files.getResourceRoot();
        savedPaths_ = files.getSearchPaths();
        files.setResourceRoot(root_);
        files.setSearchPaths({});
        perch::SettingsStore::instance().open(root_ + "/settings.db");
        perch::Stage::current().reset();
        perch::Stage::current().setDesignResolution({0, 0});
        perch::Stage::current().setFrameSize({640, 960});
    }
    void TearDown() override {
        perch::Stage::current().reset();
        perch::Stage::current().setDesignResolution({640, 960});
        // The store is closed before the folder that holds its file is removed at the end.
        perch::SettingsStore::instance().close();
        auto& files = perch::FileUtils::instance();
        files.setResourceRoot(savedRoot_);
        files.setSearchPaths(savedPaths_);
        perch::clearLanguageOverride();
        perch::WallClock::reset();
        fs::remove_all(root_);
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    void launch(float w, float h) {
        // Cleared so that what a test reads afterwards comes from this launch and not from an
        // earlier one. The settings are left alone on purpose, so a second launch finds what the
        // first one saved.
        perch::Stage::current().setDesignResolution({0, 0});
        perch::Stage::current().setFrameSize({w, h});
        perch::FileUtils::instance().setSearchPaths({});
        AppDelegate app;
        app.setSeed(1);
        // An empty scene stands in for the real first screen, so the tests need no game art.
        app.setFirstScene([] { return perch::Scene::create(); });
        ASSERT_TRUE(app.applicationDidFinishLaunching());
    }

    std::string root_;
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(Launch, SetsTheMetricsAndDesignResolution) {
    launch(768, 1024);
    EXPECT_EQ(perch::Stage::current().getWinSize(), perch::Size(720, 960));
    // The scales compare the design size with 640x960: 720 / 640 = 1.125 and 960 / 960 = 1. The
    // next two compare the screen with the design size: 768 / 720 and 1024 / 960, both about
    // 1.0667.
    EXPECT_FLOAT_EQ(GAME_SCALE_X, 1.125f);
    EXPECT_FLOAT_EQ(GAME_SCALE_Y, 1.0f);
    EXPECT_NEAR(GAME_DESTINY_X, 1.0667f, 1e-4);
    EXPECT_NEAR(GAME_DESTINY_Y, 1.0667f, 1e-4);
    EXPECT_DOUBLE_EQ(perch::Stage::current().getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(perch::Stage::current().isDisplayStats());
    ASSERT_NE(perch::Stage::current().getRunningScene(), nullptr);
}

TEST_F(Launch, FirstInstallWritesDefaultsOnce) {
    perch::WallClock::setFixed(1'800'000'000);
    // The defaults reach the disk in one commit: a first launch killed half-way cannot leave
    // "installed" without the first visit still to come.
    EXPECT_EQ(testing_support::commitsDuring([this] { launch(640, 960); }), 1);
    SaveManage* save = SaveManage::getInstance();
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check.
    EXPECT_TRUE(save->getBoolSave(SAVE_ID_BOOL_IS_FIRST_INSTALL, false));
    EXPECT_TRUE(save->getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false));
    EXPECT_EQ(save->getIntSave(SAVE_ID_INT_LAST_GET_GIFT, 0), 1'800'000'000);

    save->setIntSave(SAVE_ID_INT_DIAMOND, 35);
    save->setIntSave(SAVE_ID_INT_MOST_SCORE, 120);
    save->setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
    // With the clock moved on, defaults written a second time would show up as a gift time of
    // 1,800,005,000.
    perch::WallClock::advance(5000);
    launch(640, 960);
    EXPECT_EQ(save->getIntSave(SAVE_ID_INT_DIAMOND, 0), 35);
    EXPECT_EQ(save->getIntSave(SAVE_ID_INT_MOST_SCORE, 0), 120);
    EXPECT_EQ(save->getIntSave(SAVE_ID_INT_LAST_GET_GIFT, 0), 1'800'000'000);
    EXPECT_FALSE(save->getBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, true));
}

TEST_F(Launch, ChineseDevicesSearchResCnFirst) {
    perch::setLanguageOverride(perch::LanguageType::Chinese);
    launch(640, 960);
    auto& files = perch::FileUtils::instance();
    EXPECT_EQ(files.readText("both.txt"), "res_cn");
    EXPECT_EQ(files.readText("only.txt"), "only res");

    perch::setLanguageOverride(perch::LanguageType::English);
    launch(640, 960);
    EXPECT_EQ(files.readText("both.txt"), "res");
}

TEST_F(Launch, BackgroundStopsTheFrameLoop) {
    launch(640, 960);
    // The delegate that launched is gone by now, so pausing through a new one has to work on the
    // shared stage.
    AppDelegate app;
    auto& stage = perch::Stage::current();
    const double t = stage.getTime();
    app.applicationDidEnterBackground();
    stage.tick(1.0f / 60);
    EXPECT_DOUBLE_EQ(stage.getTime(), t);
    app.applicationWillEnterForeground();
    stage.tick(1.0f / 60);
    EXPECT_GT(stage.getTime(), t);
}
