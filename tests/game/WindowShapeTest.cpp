// The board frame's scale and the HUD's safe margin on every window shape we support.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/Options.h"
#include "util/ScreenMetrics.h"

namespace {

constexpr float kFrameW = 620;
constexpr float kFrameH = 780;

struct ShapeCase {
    int w, h;
    float scale;  // of the board frame
    float inset;  // the HUD rows' margin, with the default safe margin
};

class WindowShapes : public ::testing::TestWithParam<ShapeCase> {
protected:
    void TearDown() override {
        HUD_SAFE_MARGIN = kDefaultHudSafeMargin;
        GAME_DEFAULT_W = 640;
        GAME_DEFAULT_H = 960;
    }
};

TEST_P(WindowShapes, FrameFitsBetweenTheHudRowsAndPhonesKeepTheWidthRule) {
    const ShapeCase c = GetParam();
    const perch::Size design = designSizeFor(static_cast<float>(c.w), static_cast<float>(c.h));
    GAME_DEFAULT_W = design.width;
    GAME_DEFAULT_H = design.height;
    EXPECT_NEAR(hudInset(), c.inset, 0.01f);
    const float s = boardFrameScale(design.width, design.height, kFrameW, kFrameH);
    EXPECT_NEAR(s, c.scale, 0.001f);
    // Never wider than the window less 20, never into the HUD rows.
    EXPECT_LE(kFrameW * s, design.width - 20 + 0.01f);
    EXPECT_LE(kFrameH * s, design.height - 2 * (90 + hudInset()) + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WindowShapes,
    ::testing::Values(ShapeCase{640, 960, 1.0f, 0},     // 2:3: as it always was
                      ShapeCase{480, 960, 1.0f, 40},    // 1:2 phone: room for the margin
                      ShapeCase{1080, 1920, 1.0f, 40},  // 9:16
                      ShapeCase{1080, 2340, 1.0f, 40},  // 9:19.5
                      ShapeCase{768, 1024, 1.0f, 0},    // was 700 / 620 = 1.129
                      ShapeCase{960, 960, 1.0f, 0},     // was 1.5: taller than the window
                      ShapeCase{1280, 720, 1.0f, 0},    // was 2.72
                      ShapeCase{1920, 1080, 1.0f, 0},
                      ShapeCase{660, 960, 1.0f, 0}),  // just wider than 2:3
    [](const auto& info) {
        return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

TEST(WindowShape, TheSafeMarginIsTakenOnlyAsFarAsTheRoomAboveTheBoard) {
    GAME_DEFAULT_H = 1000;  // 20 points of room each side
    HUD_SAFE_MARGIN = 40;
    EXPECT_FLOAT_EQ(hudInset(), 20);
    HUD_SAFE_MARGIN = 0;
    EXPECT_FLOAT_EQ(hudInset(), 0);
    // The board frame keeps its phone size however the margin is set.
    for (float m : {0.0f, 20.0f, 40.0f, 200.0f}) {
        HUD_SAFE_MARGIN = m;
        EXPECT_FLOAT_EQ(boardFrameScale(640, 1000, kFrameW, kFrameH), 1.0f) << m;
    }
    HUD_SAFE_MARGIN = kDefaultHudSafeMargin;
    GAME_DEFAULT_H = 960;
    // A frame without size leaves the scale alone.
    EXPECT_FLOAT_EQ(boardFrameScale(640, 960, 0, 0), 1.0f);
}

TEST(WindowShape, SafeAreaOptionTakesDesignPointsInRange) {
    const struct {
        const char* value;
        bool ok;
        int points;
    } cases[] = {{"0", true, 0},    {"24", true, 24}, {"200", true, 200},
                 {"201", false, 0}, {"-1", false, 0}, {"lots", false, 0}};
    for (const auto& c : cases) {
        const char* argv[] = {"bramble", "--safe-area", c.value};
        const OptionsResult r = parseOptions(3, argv);
        EXPECT_EQ(r.error.empty(), c.ok) << c.value << ": " << r.error;
        if (c.ok) {
            ASSERT_TRUE(r.options.safeArea.has_value()) << c.value;
            EXPECT_EQ(*r.options.safeArea, c.points);
        }
    }
    const char* none[] = {"bramble"};
    EXPECT_FALSE(parseOptions(1, none).options.safeArea.has_value());
}

}  // namespace
