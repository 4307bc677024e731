#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/platform/Window.h"
#include "support/StageFixture.h"

namespace testing_support {

// A stage (as StageFixture) drawing into a headless window, 64 x 96 pixels by default, with a
// 640 x 960 design: one output pixel is ten design points. Texture and font caches start empty.
class RenderFixture : public StageFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the window with a headless one of this size and draws through it.
    void openWindow(int pixelWidth, int pixelHeight);
    // Replaces the window with a desktop one drawing on the GPU; false (and the window left
    // as it was) where there is no display or no accelerated renderer.
    bool openGpuWindow(int pixelWidth, int pixelHeight);
    // Draws the running scene once (no time passes) and reads the frame back.
    perch::FrameImage drawFrame();
    // The colour at a design point of a frame drawn with the current mapping.
    perch::Color4B probe(const perch::FrameImage& frame, perch::Vec2 designPoint) const;

    // A folder of this test's own, removed afterwards.
    const std::filesystem::path& tempDir();
    // Writes a small RGBA PNG whose pixel (x, y from the top) is pixel(x, y); returns its path.
    std::string writePng(const std::string& name, int width, int height,
                         const std::function<perch::Color4B(int x, int y)>& pixel);

    std::unique_ptr<perch::Window> window;

private:
    std::filesystem::path temp_;
};

// Colour within a tolerance per channel (software and accelerated output differ slightly).
::testing::AssertionResult colorNear(const perch::Color4B& actual, const perch::Color4B& expected,
                                     int tolerance = 8);

}  // namespace testing_support
