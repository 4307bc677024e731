#pragma once

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Renderer.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "support/StageFixture.h"

namespace widget_testing {

// A running stage whose resources come from tests/data/layout (tiny PNGs and layout files), with
// the log captured. Restores the search paths and empties the texture cache afterwards.
class UiFixture : public testing_support::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_TEST_DATA) + "/layout"});
        perch::TextureCache::instance().clear();
        perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }

    void TearDown() override {
        perch::resetLogSink();
        stage().setRenderer(nullptr);
        StageFixture::TearDown();
        perch::TextureCache::instance().clear();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    // Delivered at once, as the platform would between frames.
    void touch(perch::TouchPhase phase, perch::Vec2 p) {
        stage().events().dispatchTouch(phase, 1, p);
    }
    void tap(perch::Vec2 p) {
        touch(perch::TouchPhase::Began, p);
        touch(perch::TouchPhase::Ended, p);
    }
    // A finger moving from a to b in `steps` moves, one frame each, then lifted at b.
    void drag(perch::Vec2 a, perch::Vec2 b, int steps, bool lift = true) {
        stage().events().queueTouch(perch::TouchPhase::Began, 1, a);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            stage().events().queueTouch(perch::TouchPhase::Moved, 1, a + (b - a) * t);
            frames(1);
        }
        if (lift) {
            stage().events().queueTouch(perch::TouchPhase::Ended, 1, b);
            frames(1);
        }
    }

    std::vector<std::string> logLines;

private:
    std::vector<std::string> savedPaths_;
};

// Remembers every quad drawn, so a test can see which image went where.
class RecordingRenderer : public perch::Renderer {
public:
    struct Quad {
        const perch::Texture* texture;
        perch::Vertex v[4];
    };
    void beginFrame(const perch::Size& /*designSize*/) override { quads.clear(); }
    void endFrame() override {}
    void drawTriangles(const perch::Texture* texture, const perch::Vertex* vertices,
                       int vertexCount, const int*, int, perch::BlendMode) override {
        if (vertexCount == 4) {
            Quad q{texture, {vertices[0], vertices[1], vertices[2], vertices[3]}};
            quads.push_back(q);
        }
    }
    std::vector<Quad> quads;
};

}  // namespace widget_testing
