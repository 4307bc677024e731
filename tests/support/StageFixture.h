#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

namespace testing_support {

// A fresh stage with a running 640 x 960 scene; time moves only through advance()/frames().
class StageFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // Whole frames of 1/60 s until at least `seconds` have passed.
    void advance(double seconds);
    void frames(int n);

    perch::Stage& stage() { return perch::Stage::current(); }
    std::shared_ptr<perch::Scene> scene;
};

// The same with the game's shipped res/ as the only search path. The screen shape a test tried
// and every cached picture and font are not left to the tests that follow.
class ShippedContentFixture : public StageFixture {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::vector<std::string> savedPaths_;
};

}  // namespace testing_support
