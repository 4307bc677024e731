/*
 * Gives each test a fresh stage and an empty notification centre, both shared by the whole
 * process, and drives time by ticking that stage in fixed steps. The shipped-content variant
 * builds on this and also swaps the resource search paths, putting the old ones back last.
 */
#include "support/StageFixture.h"

#include <cmath>

#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"

namespace testing_support {

void StageFixture::SetUp() {
    perch::Stage::current().reset();
    perch::NotificationCenter::instance().clear();
    stage().setFrameSize({640, 960});
    stage().setDesignResolution({640, 960});
    scene = perch::Scene::create();
    stage().runWithScene(scene);
}

void StageFixture::TearDown() {
    scene.reset();
    perch::Stage::current().reset();
    perch::NotificationCenter::instance().clear();
}

void StageFixture::advance(double seconds) {
    // 0.51 s is 30.6 frames and becomes 31. The small subtraction keeps a rounding error just
    // above a whole number from adding a frame.
    const int n = static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
    frames(n);
}

void StageFixture::frames(int n) {
    for (int i = 0; i < n; ++i) {
        stage().tick(kFrame);
    }
}

void ShippedContentFixture::SetUp() {
    StageFixture::SetUp();
    savedPaths_ = perch::FileUtils::instance().getSearchPaths();
    perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_SOURCE_DIR) + "/res"});
}

void ShippedContentFixture::TearDown() {
    stage().setFrameSize({640, 960});
    stage().setDesignResolution({640, 960});
    StageFixture::TearDown();
    // The caches are emptied after the base teardown has let go of the scene.
    perch::TextureCache::instance().clear();
    perch::FontCache::instance().clear();
    perch::FileUtils::instance().setSearchPaths(savedPaths_);
}

}  // namespace testing_support
