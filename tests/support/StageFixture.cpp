#include "support/StageFixture.h"

#include <cmath>

#include "engine/events/NotificationCenter.h"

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
    const int n = static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
    frames(n);
}

void StageFixture::frames(int n) {
    for (int i = 0; i < n; ++i) {
        stage().tick(kFrame);
    }
}

}  // namespace testing_support
