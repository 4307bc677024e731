/*
 * Checks the resources on disk in two ways. A plain test looks up a fixed list of paths under
 * res/, and a stage test plays the four particle effects frame by frame until they should be gone.
 * The stage test loads through the engine's search paths, which are global, so its fixture swaps
 * them for res/ alone and puts the old ones back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "support/StageFixture.h"

namespace fs = std::filesystem;

namespace {
const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res/";
}

// Every resource the game names by a fixed path ships under res/ (layouts of dialogs that come
// later are checked by their own tests once they exist).
TEST(ShippedResources, EveryFixedPathExists) {
    const char* paths[] = {
        "config/Barrier.json",
        "config/DecoItem.json",
        "config/Message.json",
        "config/MoreGameItem.json",
        "config/SignItem.json",
        "config/Sound.json",
        "fonts/font_1.ttf",
        "imgs/common/ui_common_1.png",
        "imgs/common/ui_common_2.png",
        "imgs/common/ui_common_3.png",
        "imgs/common/ui_common_4.png",
        "imgs/common/ui_common_5.png",
        "imgs/common/ui_common_9.png",
        "imgs/common/ui_common_10.png",
        "imgs/common/ui_common_11.png",
        "imgs/common/ui_common_15.png",
        "imgs/common/ui_diamond.png",
        "particle/particle_1.plist",
        "particle/particle_2.plist",
        "particle/particle_3.plist",
        "particle/particle_4.plist",
        "tmx/map1_2.tmx",
        "ui/Node_Barrier.csb",
        "ui/UI_GameOverDialog.csb",
        "ui/UI_Home.csb",
        "ui/UI_Logo.csb",
        "ui/UI_NavMenu.csb",
        "ui/UI_Play.csb",
        "ui/UI_TipDialog.csb",
    };
    for (const char* p : paths) {
        EXPECT_TRUE(fs::is_regular_file(kRes + p)) << p;
    }
    // This font lies in res_cn/, outside kRes, so it needs its own full path.
    EXPECT_TRUE(fs::is_regular_file(std::string(BRAMBLE_SOURCE_DIR) + "/res_cn/fonts/font_1.ttf"));
}

class ShippedParticles : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        saved_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({kRes});
    }
    void TearDown() override {
        // The search paths outlive the fixture, so without this later tests would load from res/
        // alone.
        perch::FileUtils::instance().setSearchPaths(saved_);
        StageFixture::TearDown();
    }
    std::vector<std::string> saved_;
};

// The four effects are finite bursts that show a real number of particles and then leave.
TEST_F(ShippedParticles, BurstsEmitAndRemoveThemselves) {
    for (int i = 1; i <= 4; ++i) {
        const std::string path = "particle/particle_" + std::to_string(i) + ".plist";
        auto ps = perch::ParticleSystem::create(path);
        ASSERT_TRUE(ps) << path;
        ps->setAutoRemoveOnFinish(true);
        scene->addChild(ps);
        // A weak pointer watches the effect without keeping it alive, so it expires once every
        // owner has let go.
        std::weak_ptr<perch::ParticleSystem> weak = ps;
        size_t peak = 0;
        for (int f = 0; f < 60 * 5 && !weak.expired(); ++f) {
            frames(1);
            if (auto live = weak.lock()) {
                peak = std::max(peak, static_cast<size_t>(live->getParticleCount()));
            }
        }
        // The test's own reference has kept the effect alive through the loop. Once it is dropped,
        // only an effect still held elsewhere, such as by the scene, fails the expiry check.
        ps.reset();
        EXPECT_GE(peak, 8u) << path;
        EXPECT_TRUE(weak.expired()) << path << " is still there after 5 s";
    }
}
