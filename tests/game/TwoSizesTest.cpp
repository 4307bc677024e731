// One screen drawn at two sizes of the same shape must be one picture: the large frame, scaled
// down, matches the small one. Headless pictures use SDL's software renderer, whose triangle path
// once tore large quads along their diagonal and shifted big textures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"
#include "support/ScreenPreview.h"
#include "support/StageFixture.h"

using namespace testing_support;

namespace {

struct Comparison {
    double meanDifference = 0;  // mean of the largest channel difference, 0..255
    double farOffShare = 0;     // share of pixels whose largest channel difference exceeds 64
};

// The big frame box-filtered by `factor` against the small one, pixel by pixel.
Comparison compareScaled(const perch::FrameImage& small, const perch::FrameImage& big, int factor) {
    Comparison c;
    if (small.width * factor != big.width || small.height * factor != big.height) {
        c.meanDifference = 255;
        c.farOffShare = 1;
        return c;
    }
    const int n = factor * factor;
    long long total = 0;
    long long farOff = 0;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const perch::Color4B p = big.at(x * factor + dx, y * factor + dy);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                }
            }
            const perch::Color4B s = small.at(x, y);
            const int mine[3] = {s.r, s.g, s.b};
            int worst = 0;
            for (int k = 0; k < 3; ++k) {
                worst = std::max(worst, std::abs(mine[k] - (sum[k] + n / 2) / n));
            }
            total += worst;
            farOff += worst > 64 ? 1 : 0;
        }
    }
    const double pixels = static_cast<double>(small.width) * small.height;
    c.meanDifference = static_cast<double>(total) / pixels;
    c.farOffShare = static_cast<double>(farOff) / pixels;
    return c;
}

perch::FrameImage drawAt(int width, int height) {
    perch::Stage& stage = perch::Stage::current();
    perch::Renderer* previous = stage.getRenderer();
    auto window = perch::Window::createHeadless(width, height);
    if (!window) {
        return {};
    }
    stage.setRenderer(&window->renderer());
    stage.draw();
    perch::FrameImage frame = window->renderer().readPixels();
    stage.setRenderer(previous);
    return frame;
}

using TwoSizes = ShippedContentFixture;

}  // namespace

// Phone shapes at half and full resolution; the home screen's hills and bushes and the board's
// hedge fill large parts of the frame, where the faults showed.
TEST_F(TwoSizes, LargeFrameScaledDownIsTheSmallFrame) {
    struct Case {
        PreviewScreen screen;
        int width;
        int height;
    };
    const Case cases[] = {
        {PreviewScreen::Home, 540, 960},
        {PreviewScreen::Play, 540, 960},
        {PreviewScreen::GameOver, 540, 960},
        {PreviewScreen::Play, 320, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(previewName(c.screen)) + " at " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        useScreenSize(c.width, c.height);
        ScreenPreview preview = buildScreenPreview(c.screen);
        ASSERT_FALSE(preview.roots.empty());
        const perch::FrameImage small = drawAt(c.width, c.height);
        const perch::FrameImage big = drawAt(c.width * 2, c.height * 2);
        ASSERT_FALSE(small.empty());
        ASSERT_FALSE(big.empty());
        const Comparison diff = compareScaled(small, big, 2);
        // Edges and fine lines differ a little with resolution; a torn or shifted picture
        // differs in whole regions.
        EXPECT_LT(diff.meanDifference, 3.5);
        EXPECT_LT(diff.farOffShare, 0.015);
    }
}
