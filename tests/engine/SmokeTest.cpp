/*
 * Checks that the fixture's scene is already running and that one second makes 60 frames.
 */
#include "support/StageFixture.h"

using StageSmoke = testing_support::StageFixture;

TEST_F(StageSmoke, RunsAScene) {
    EXPECT_EQ(stage().getRunningScene(), scene.get());
    EXPECT_TRUE(scene->isRunning());
    advance(1.0);
    EXPECT_EQ(stage().getFrameCount(), 60u);
}
