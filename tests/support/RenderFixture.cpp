/*
 * Gives each test a stage that draws into a window of its own, along with helpers to read pixels
 * back and to write image files for the test to load. The stage holds only a plain pointer to the
 * window's renderer, so it is detached before a window is replaced or destroyed. SetUp and
 * TearDown both clear the shared caches, which keeps tests from seeing each other's textures and
 * fonts.
 */
#include "support/RenderFixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"

namespace testing_support {

void RenderFixture::SetUp() {
    StageFixture::SetUp();
    perch::TextureCache::instance().clear();
    perch::FontCache::instance().clear();
    openWindow(64, 96);
}

void RenderFixture::TearDown() {
    stage().setRenderer(nullptr);
    StageFixture::TearDown();
    window.reset();
    perch::TextureCache::instance().clear();
    perch::FontCache::instance().clear();
    perch::resetLogSink();
    if (!temp_.empty()) {
        // The error code overload reports a failed removal without throwing, and the result is
        // ignored.
        std::error_code ec;
        std::filesystem::remove_all(temp_, ec);
    }
}

void RenderFixture::openWindow(int pixelWidth, int pixelHeight) {
    stage().setRenderer(nullptr);
    // The old window goes first, so if creation fails the fixture is left with no window and no
    // renderer.
    window.reset();
    window = perch::Window::createHeadless(pixelWidth, pixelHeight);
    ASSERT_NE(window, nullptr);
    stage().setRenderer(&window->renderer());
}

bool RenderFixture::openGpuWindow(int pixelWidth, int pixelHeight) {
    if (!perch::Window::displayAvailable()) {
        return false;
    }
    auto gpu = perch::Window::createWindowed("test", pixelWidth, pixelHeight,
                                             perch::Window::RendererChoice::Gpu);
    // A window can open and still end up with SDL's software renderer, which does not count as GPU
    // drawing.
    if (!gpu || gpu->rendererName() == "software") {
        return false;
    }
    // Reached only once the new window is known to be usable; until here the old one stays
    // attached.
    stage().setRenderer(nullptr);
    window = std::move(gpu);
    stage().setRenderer(&window->renderer());
    return true;
}

perch::FrameImage RenderFixture::drawFrame() {
    stage().draw();
    return window->captureFrame();
}

perch::Color4B RenderFixture::probe(const perch::FrameImage& frame, perch::Vec2 designPoint) const {
    const perch::Vec2 p = window->renderer().frameViewport().designToOutput(designPoint);
    // floor, unlike a plain cast, keeps points just outside the frame outside: -0.5 gives -1, not
    // 0. Inside, 32.5 gives pixel 32.
    return frame.at(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

const std::filesystem::path& RenderFixture::tempDir() {
    // Made on first use and remembered, so tests that need no files create no folder.
    if (temp_.empty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            // Parameterised tests have slashes in their names, which would make nested folders:
            // "Inst/Suite-Case/0" becomes "Inst_Suite-Case_0".
            if (c == '/') {
                c = '_';
            }
        }
        // The process id keeps parallel runs of the same test apart.
        temp_ = std::filesystem::temp_directory_path() /
                ("bramble-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(temp_);
    }
    return temp_;
}

std::string RenderFixture::writePng(const std::string& name, int width, int height,
                                    const std::function<perch::Color4B(int x, int y)>& pixel) {
    const std::string path = (tempDir() / name).string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) {
        ADD_FAILURE() << SDL_GetError();
        return path;
    }
    for (int y = 0; y < height; ++y) {
        // Steps by pitch, as rows may be padded. The cast relies on Color4B being four bytes in
        // the order r, g, b, a, which is what RGBA32 means on any byte order.
        auto* row =
            reinterpret_cast<perch::Color4B*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < width; ++x) {
            row[x] = pixel(x, y);
        }
    }
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    return path;
}

::testing::AssertionResult colorNear(const perch::Color4B& actual, const perch::Color4B& expected,
                                     int tolerance) {
    const int d[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
                      actual.a - expected.a};
    // A difference equal to the tolerance still passes: with 8, a channel off by 8 is accepted and
    // one off by 9 fails.
    for (int v : d) {
        if (std::abs(v) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                   << "," << int(actual.a) << "), want (" << int(expected.r) << ","
                   << int(expected.g) << "," << int(expected.b) << "," << int(expected.a)
                   << ") within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
