/*
 * Checks what the renderer and its window put on screen. A test builds a scene of sprites and
 * colour layers, draws it through the stage into the fixture's window and compares single pixels,
 * whole frames or the renderer's counters for the last frame. Design space is 640 x 960 points
 * with y up, while captured frames are counted in pixels from the top, so the numbers here convert
 * between the two. The stage only points at the renderer that the window owns, so tests that
 * replace or destroy a window by hand detach the stage first. Tests that open a real window run
 * only under SDL's dummy video driver; the rest use the fixture's own.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "support/RenderFixture.h"

using perch::BlendMode;
using perch::Color3B;
using perch::Color4B;
using perch::ColorLayer;
using perch::Sprite;
using perch::Vec2;
using testing_support::colorNear;

namespace {

// Also what a frame shows where nothing was drawn and in the bars beside the design area, so many
// checks for "nothing here" compare with it.
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};

// Adds picture files and sprites made from them to the render fixture. The parameterized fixtures
// further down derive from it to get the same helpers.
class RenderTest : public testing_support::RenderFixture {
protected:
    // 20 x 20: red, green on top; blue, white below (as seen on screen).
    std::string quadrants() {
        // In the picture file y runs downwards, so y < 10 is the upper half, even though the
        // scene's own y runs up.
        return writePng("quadrants.png", 20, 20, [](int x, int y) {
            if (y < 10) {
                return x < 10 ? kRed : kGreen;
            }
            return x < 10 ? kBlue : kWhite;
        });
    }
    // One flat colour means that scaling and filtering cannot change what a probe reads. The name
    // is the file's name, so two colours in one test need two names.
    std::string solid(const std::string& name, Color4B c) {
        return writePng(name, 4, 4, [c](int, int) { return c; });
    }
    // Hands back null after a recorded failure instead of stopping: ASSERT macros can only be used
    // in functions returning void. The position is that of the sprite's centre, and a 4 x 4
    // picture at scale 20 covers 80 x 80 points.
    std::shared_ptr<Sprite> sprite(const std::string& path, Vec2 pos, float scale = 1) {
        auto s = Sprite::create(path);
        EXPECT_NE(s, nullptr) << path;
        if (s) {
            s->setPosition(pos);
            s->setScale(scale);
        }
        return s;
    }
};

TEST_F(RenderTest, ColorLayersDrawInZOrderThenArrivalOrder) {
    scene->addChild(ColorLayer::create(kRed), 0);
    scene->addChild(ColorLayer::create(kBlue), -1);  // behind red: never seen
    // Covers the left half only, so that the two probes at height 485 can tell green (x = 155)
    // from the red beneath it (x = 485).
    scene->addChild(ColorLayer::create(kGreen, 320, 960), 1);
    auto first = ColorLayer::create(kYellow, 100, 100);
    first->setPosition(400, 100);
    auto second = ColorLayer::create(kWhite, 100, 100);
    second->setPosition(400, 100);
    scene->addChild(first, 2);
    scene->addChild(second, 2);  // same z, arrives later: on top

    const auto frame = drawFrame();
    EXPECT_TRUE(colorNear(probe(frame, {155, 485}), kGreen));
    EXPECT_TRUE(colorNear(probe(frame, {485, 485}), kRed));
    EXPECT_TRUE(colorNear(probe(frame, {455, 155}), kWhite));

    // The same order as the green layer, which ends at x = 320 and so does not touch the squares
    // at 400. Only the yellow one, still at 2, is now above.
    second->setLocalZOrder(1);  // now below the yellow one
    EXPECT_TRUE(colorNear(probe(drawFrame(), {455, 155}), kYellow));
}

// One way of placing the quadrant sprite and the colours it has to show. Colours are given by
// where they appear on screen, not by where they sit in the picture.
struct PlacementCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    float rotation;
    Vec2 anchor;
    Vec2 position;
    bool flipX;
    // Colours at the centres of the four 100-point squares starting at `origin`.
    Vec2 origin;
    Color4B topLeft, topRight, bottomLeft, bottomRight;
};

// GoogleTest calls this to print a parameter in its messages; otherwise it would show the raw
// bytes. It is found by the argument's type and so has to stay in the same namespace as the
// struct.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderPlacement : public RenderTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(RenderPlacement, SpriteFollowsAnchorRotationAndFlip) {
    const PlacementCase& c = GetParam();
    // The 20 x 20 picture at scale 10: each colour fills a square of 100 x 100 points.
    auto s = sprite(quadrants(), c.position, 10);  // 200 x 200 points
    ASSERT_NE(s, nullptr);
    s->setAnchorPoint(c.anchor);
    s->setRotation(c.rotation);
    s->setFlippedX(c.flipX);
    scene->addChild(s);

    const auto frame = drawFrame();
    const Vec2 o = c.origin;
    // Offsets 45 and 155 lie close to the middles of the squares, far from the seams where colours
    // could mix. Since y runs up, 155 is the upper row.
    EXPECT_TRUE(colorNear(probe(frame, o + Vec2(45, 155)), c.topLeft)) << "top left";
    EXPECT_TRUE(colorNear(probe(frame, o + Vec2(155, 155)), c.topRight)) << "top right";
    EXPECT_TRUE(colorNear(probe(frame, o + Vec2(45, 45)), c.bottomLeft)) << "bottom left";
    EXPECT_TRUE(colorNear(probe(frame, o + Vec2(155, 45)), c.bottomRight)) << "bottom right";
    // Nothing outside the sprite.
    EXPECT_TRUE(colorNear(probe(frame, o + Vec2(-15, 45)), kBlack)) << "left of it";
    EXPECT_TRUE(colorNear(probe(frame, o + Vec2(45, 215)), kBlack)) << "above it";
}

// The origin is the lower left corner of the area covered after turning. For the centred sprite it
// is (320 - 100, 480 - 100) = (220, 380). For turnAboutCorner, anchored at (100, 300), a quarter
// turn clockwise swings the picture below its anchor, so the area starts at (100, 100).
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderPlacement,
    ::testing::Values(
        PlacementCase{
            "centred", 0, {0.5f, 0.5f}, {320, 480}, false, {220, 380}, kRed, kGreen, kBlue, kWhite},
        // Clockwise on screen: the top-left square moves to the top right.
        PlacementCase{"quarterTurn",
                      90,
                      {0.5f, 0.5f},
                      {320, 480},
                      false,
                      {220, 380},
                      kBlue,
                      kRed,
                      kWhite,
                      kGreen},
        PlacementCase{"halfTurn",
                      180,
                      {0.5f, 0.5f},
                      {320, 480},
                      false,
                      {220, 380},
                      kWhite,
                      kBlue,
                      kGreen,
                      kRed},
        PlacementCase{"bottomLeftAnchor",
                      0,
                      {0, 0},
                      {100, 100},
                      false,
                      {100, 100},
                      kRed,
                      kGreen,
                      kBlue,
                      kWhite},
        PlacementCase{"topRightAnchor",
                      0,
                      {1, 1},
                      {500, 700},
                      false,
                      {300, 500},
                      kRed,
                      kGreen,
                      kBlue,
                      kWhite},
        PlacementCase{"turnAboutCorner",
                      90,
                      {0, 0},
                      {100, 300},
                      false,
                      {100, 100},
                      kBlue,
                      kRed,
                      kWhite,
                      kGreen},
        PlacementCase{"flippedX",
                      0,
                      {0.5f, 0.5f},
                      {320, 480},
                      true,
                      {220, 380},
                      kGreen,
                      kRed,
                      kWhite,
                      kBlue}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(RenderTest, OpacityAndTintCascadeToChildren) {
    // A white ground makes transparency measurable: black at opacity a leaves 255 - a.
    scene->addChild(ColorLayer::create(kWhite));
    const std::string black = solid("black.png", kBlack);
    const std::string white = solid("white.png", kWhite);

    // A half-transparent parent fades its opaque child.
    auto faded = perch::Node::create();
    faded->setOpacity(128);
    faded->addChild(sprite(black, {100, 800}, 20));
    scene->addChild(faded);

    // Parent tint times child colour.
    auto tinted = perch::Node::create();
    tinted->setColor({255, 0, 0});
    tinted->addChild(sprite(white, {300, 800}, 20));
    auto yellowChild = sprite(white, {500, 800}, 20);
    yellowChild->setColor({255, 255, 0});
    tinted->addChild(yellowChild);  // red x yellow = red
    scene->addChild(tinted);

    // Untextured and translucent: blended, not copied.
    auto veil = ColorLayer::create({0, 0, 255, 128}, 200, 200);
    veil->setPosition(0, 400);
    scene->addChild(veil);

    // Opacities multiply down two levels.
    auto outer = perch::Node::create();
    outer->setOpacity(128);
    auto inner = perch::Node::create();
    inner->setOpacity(128);
    inner->addChild(sprite(black, {400, 500}, 20));
    outer->addChild(inner);
    scene->addChild(outer);

    // Expected values: black at 128 over white leaves 127. The blue veil at 128 leaves 127 in red
    // and green and keeps blue at 255. Two nested opacities of 128 give 128 x 128 / 255 = 64, so
    // black leaves 191.
    const auto frame = drawFrame();
    EXPECT_TRUE(colorNear(probe(frame, {105, 805}), {127, 127, 127, 255}));
    EXPECT_TRUE(colorNear(probe(frame, {305, 805}), kRed));
    EXPECT_TRUE(colorNear(probe(frame, {505, 805}), kRed));
    EXPECT_TRUE(colorNear(probe(frame, {105, 505}), {127, 127, 255, 255}));
    EXPECT_TRUE(colorNear(probe(frame, {405, 505}), {191, 191, 191, 255}));
}

// Hands every call on to a window's renderer but draws quads the general way, as two triangles.
class QuadsAsTriangles : public perch::Renderer {
public:
    // Keeps a reference and owns nothing, so the window's renderer has to live longer than this
    // object.
    explicit QuadsAsTriangles(perch::SdlRenderer& to) : to_(to) {}
    void beginFrame(const perch::Size& s) override { to_.beginFrame(s); }
    void endFrame() override { to_.endFrame(); }
    void drawTriangles(const perch::Texture* t, const perch::Vertex* v, int n, const int* i, int ni,
                       BlendMode b) override {
        to_.drawTriangles(t, v, n, i, ni, b);
    }
    // Clips are handed on as well. If they were lost here, a clipped scene would differ for a
    // reason that has nothing to do with how its quads are drawn.
    void pushClip(const perch::Rect& r) override { to_.pushClip(r); }
    void popClip() override { to_.popClip(); }

private:
    perch::SdlRenderer& to_;
};

// Draws one scene twice, first straight through the window's renderer and then through
// QuadsAsTriangles, and asks for equal pixels and equal counters. The sprites are chosen to lead
// into as many different drawing paths as possible.
TEST_F(RenderTest, TheQuadShortcutDrawsExactlyWhatTwoTrianglesDraw) {
    openWindow(320, 480);
    const std::string picture = quadrants();
    const std::string translucent = solid("translucent.png", {0, 0, 255, 128});
    scene->addChild(ColorLayer::create(kRed));
    // An opaque full-screen image drops the layer under it; the rest draw over it.
    auto cover = sprite(picture, {320, 480}, 48);
    scene->addChild(cover);
    auto turned = sprite(picture, {150, 700}, 6);
    turned->setRotation(33);
    scene->addChild(turned);
    auto mirrored = sprite(picture, {450, 700}, 5);
    mirrored->setFlippedX(true);
    mirrored->setFlippedY(true);
    scene->addChild(mirrored);
    // Fractions in both place and scale put the edges between pixels, where two ways of rounding
    // would show a difference.
    auto uneven = sprite(picture, {161.3f, 287.7f}, 3.37f);
    scene->addChild(uneven);
    auto added = sprite(translucent, {450, 300}, 30);
    added->setBlendMode(BlendMode::Additive);
    scene->addChild(added);
    auto premultiplied = sprite(translucent, {300, 150}, 25);
    premultiplied->setBlendMode(BlendMode::PremultipliedAlpha);
    premultiplied->setOpacity(170);
    scene->addChild(premultiplied);
    // Unturned, tinted and faded, one cut from the image: a run the renderer copies as
    // rectangles itself; then the same image again after another, cut between texels and
    // turned, with no tint left over from the copies.
    const struct {
        Vec2 at;
        Color3B tint;
        uint8_t opacity;
        perch::Rect cut;  // texels; empty: the whole image
        float rotation;
    } more[] = {
        {{60, 420}, {200, 120, 60}, 150, {}, 0},
        {{120, 430}, {255, 255, 255}, 90, {}, 0},
        {{180, 440}, {90, 255, 140}, 255, {}, 0},
        {{240, 450}, {255, 255, 255}, 255, {10, 0, 10, 10}, 0},
        {{300, 460}, {255, 255, 255}, 255, {}, 0},  // the other image
        {{360, 470}, {255, 255, 255}, 255, {2.5f, 0, 10, 10}, 0},
        {{420, 480}, {255, 255, 255}, 255, {}, 21},
    };
    for (const auto& m : more) {
        // Picks the fifth entry by its address, which works only because m is a reference; a copy
        // would never match. An entry inserted before the fifth would move the other picture to a
        // different row.
        auto s = sprite(&m == &more[4] ? translucent : picture, m.at, 3);
        s->setColor(m.tint);
        s->setOpacity(m.opacity);
        // An empty cut has width 0 and leaves the sprite with its whole image.
        if (m.cut.size.width > 0) {
            s->setTextureRect(m.cut);
        }
        s->setRotation(m.rotation);
        scene->addChild(s);
    }

    const perch::FrameImage shortcut = drawFrame();
    // A copy, since auto drops the reference. The next frame overwrites the renderer's own
    // counters.
    const auto shortcutStats = window->renderer().lastFrameStats();
    QuadsAsTriangles general(window->renderer());
    stage().setRenderer(&general);
    const perch::FrameImage triangles = drawFrame();
    const auto trianglesStats = window->renderer().lastFrameStats();
    // The stage goes back to the window's renderer before any assertion can leave the function,
    // since general lives only as long as this test.
    stage().setRenderer(&window->renderer());

    ASSERT_EQ(shortcut.pixels.size(), triangles.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < shortcut.pixels.size(); ++i) {
        const Color4B& a = shortcut.pixels[i];
        const Color4B& b = triangles.pixels[i];
        // Counts a pixel once if any of its four channels differs. There is no tolerance: the two
        // pictures have to be identical.
        differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(shortcutStats.geometryCalls, trianglesStats.geometryCalls);
    EXPECT_EQ(shortcutStats.triangles, trianglesStats.triangles);
    EXPECT_EQ(shortcutStats.coveredTriangles, trianglesStats.coveredTriangles);
    // Shows that the cover really hid something. Without it the equal counts above might only be
    // comparing zeros.
    EXPECT_GT(shortcutStats.coveredTriangles, 0u);
}

TEST_F(RenderTest, BlendModes) {
    scene->addChild(ColorLayer::create(kRed));
    const std::string green = solid("green.png", kGreen);
    const std::string translucent = solid("translucent.png", {0, 0, 255, 128});

    auto add = sprite(green, {100, 500}, 20);
    add->setBlendMode(BlendMode::Additive);
    scene->addChild(add);
    auto none = sprite(translucent, {300, 500}, 20);
    none->setBlendMode(BlendMode::None);  // copied as it is, alpha and all
    scene->addChild(none);
    auto alpha = sprite(translucent, {500, 500}, 20);
    scene->addChild(alpha);

    const auto frame = drawFrame();
    // Additive green on red keeps both channels full, which makes yellow.
    EXPECT_TRUE(colorNear(probe(frame, {105, 505}), kYellow));
    EXPECT_TRUE(colorNear(probe(frame, {305, 505}), {0, 0, 255, 128}));
    // Ordinary blending at alpha 128: red keeps 255 - 128 = 127, blue gets 128, and the frame
    // itself stays opaque.
    EXPECT_TRUE(colorNear(probe(frame, {505, 505}), {127, 0, 128, 255}));
}

TEST_F(RenderTest, PremultipliedAlphaFallsBackWithOneLogLine) {
    std::vector<std::string> lines;
    perch::setLogSink([&](const std::string& l) { lines.push_back(l); });
    scene->addChild(ColorLayer::create(kRed));
    auto s = sprite(solid("green.png", kGreen), {320, 480}, 20);
    s->setBlendMode(BlendMode::PremultipliedAlpha);
    scene->addChild(s);

    const auto frame = drawFrame();
    EXPECT_TRUE(colorNear(probe(frame, {325, 485}), kGreen));  // opaque: the same either way
    // A second frame with the same sprite, so that a message repeated for every frame would be
    // counted twice.
    drawFrame();
    // Whether the mode is available depends on the renderer in use, so both outcomes are accepted:
    // no line where it is supported, a single one where it is not.
    if (window->renderer().supportsPremultipliedAlpha()) {
        EXPECT_TRUE(lines.empty());
    } else {
        EXPECT_EQ(lines.size(), 1u);
    }
}

// An output size and where the design area must lie in it. The area keeps 2:3 and is centred. At
// 96 x 96 the scale is the smaller of 96 / 640 and 96 / 960, 0.1, so it is 64 x 96 and starts at x
// = (96 - 64) / 2 = 16.
struct LetterboxCase {
    const char* name;
    int width, height;
    // Output pixels: one inside the design area, one in a letterbox bar (or none).
    int insideX, insideY, barX, barY;
    SDL_Rect area;
};

void PrintTo(const LetterboxCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderLetterbox : public RenderTest, public ::testing::WithParamInterface<LetterboxCase> {};

TEST_P(RenderLetterbox, DesignAreaIsShownWholeAndCentred) {
    const LetterboxCase& c = GetParam();
    openWindow(c.width, c.height);
    scene->addChild(ColorLayer::create(kWhite));
    // Content beyond the design area must stay out of the bars.
    auto wide = ColorLayer::create(kGreen, 2000, 100);
    // Runs from x = -700 to 1300, far beyond both sides of the 640-point design, along its lower
    // 100 points.
    wide->setPosition(-700, 0);
    scene->addChild(wide);

    const auto frame = drawFrame();
    const perch::Viewport& vp = window->renderer().frameViewport();
    const SDL_Rect a = vp.area();
    EXPECT_EQ(a.x, c.area.x);
    EXPECT_EQ(a.y, c.area.y);
    EXPECT_EQ(a.w, c.area.w);
    EXPECT_EQ(a.h, c.area.h);
    EXPECT_TRUE(colorNear(frame.at(c.insideX, c.insideY), kWhite));
    if (c.barX >= 0) {
        EXPECT_TRUE(colorNear(frame.at(c.barX, c.barY), kBlack));
        // The lowest row of the output. In the square case it is level with the green layer, so
        // green leaking sideways into the bar would be caught here.
        EXPECT_TRUE(colorNear(frame.at(c.barX, c.height - 1), kBlack)) << "bar beside the green";
    }

    // Window pixels map back to design points through the same fit.
    const Vec2 topLeft = window->windowToDesign(a.x, a.y);
    // Window pixels count from the top and design points from the bottom, so the area's upper left
    // pixel is the point (0, 960).
    EXPECT_NEAR(topLeft.x, 0, 0.01);
    EXPECT_NEAR(topLeft.y, 960, 0.01);
    const Vec2 centre = window->windowToDesign(a.x + a.w / 2, a.y + a.h / 2);
    EXPECT_NEAR(centre.x, 320, 0.01);
    EXPECT_NEAR(centre.y, 480, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderLetterbox,
    ::testing::Values(LetterboxCase{"exact", 64, 96, 32, 48, -1, -1, {0, 0, 64, 96}},
                      LetterboxCase{"square", 96, 96, 48, 48, 5, 48, {16, 0, 64, 96}},
                      LetterboxCase{"tall", 64, 128, 32, 64, 32, 5, {0, 16, 64, 96}},
                      LetterboxCase{"larger", 128, 192, 64, 96, -1, -1, {0, 0, 128, 192}}),
    [](const ::testing::TestParamInfo<LetterboxCase>& info) { return info.param.name; });

TEST(RenderViewport, FitUsesOneScaleAndRoundTrips) {
    const auto vp = perch::Viewport::fit({640, 960}, 1280, 960);
    // Height limits the fit: 960 / 960 = 1, whereas the width alone would allow 2. The width left
    // over, 1280 - 640, is split into 320 on each side.
    EXPECT_FLOAT_EQ(vp.scale, 1.0f);
    EXPECT_FLOAT_EQ(vp.offsetX, 320.0f);
    EXPECT_FLOAT_EQ(vp.offsetY, 0.0f);
    const Vec2 out = vp.designToOutput({10, 20});
    // x is 320 + 10. y is turned over: 960 - 20 = 940 pixels from the top.
    EXPECT_FLOAT_EQ(out.x, 330.0f);
    EXPECT_FLOAT_EQ(out.y, 940.0f);
    const Vec2 back = vp.outputToDesign(out);
    EXPECT_FLOAT_EQ(back.x, 10.0f);
    EXPECT_FLOAT_EQ(back.y, 20.0f);
    // Degenerate sizes map nothing instead of dividing by zero.
    EXPECT_EQ(perch::Viewport::fit({0, 0}, 100, 100).outputToDesign({5, 5}), Vec2(0, 0));
}

// A row of small sprites and how many geometry calls it should take. Each flag adds one kind of
// interruption.
struct BatchCase {
    const char* name;
    int sprites;
    bool alternateTextures;
    bool alternateBlend;
    bool layerBetween;
    // Consecutive quads with the same texture and blend mode share a call. Alternating either one
    // gives a call per sprite, 10 for 10.
    uint64_t expectedCalls;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderBatching : public RenderTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(RenderBatching, ConsecutiveQuadsShareOneGeometryCall) {
    const BatchCase& c = GetParam();
    const std::string a = solid("a.png", kRed);
    const std::string b = solid("b.png", kGreen);
    auto group = perch::Node::create();
    scene->addChild(group);
    // The formulas below are sized for up to 50 sprites: the last stands at x = 608, with opacity
    // 149 and green 245. From 52 sprites on, i * 5 no longer fits the uint8_t and wraps around.
    for (int i = 0; i < c.sprites; ++i) {
        auto s = sprite(c.alternateTextures && i % 2 == 1 ? b : a,
                        {static_cast<float>(20 + 12 * i), static_cast<float>(100 + 7 * i)}, 2);
        // Per-sprite look does not split a batch: it lives in the vertices.
        s->setRotation(static_cast<float>(i * 13));
        s->setOpacity(static_cast<uint8_t>(100 + i));
        s->setColor({255, static_cast<uint8_t>(i * 5), 255});
        if (c.alternateBlend && i % 2 == 1) {
            s->setBlendMode(BlendMode::Additive);
        }
        group->addChild(s);
        // With 10 sprites the layer comes after the sixth. The run is then 6 sprites, 1 untextured
        // quad and 4 sprites, which makes the 3 expected calls.
        if (c.layerBetween && i == c.sprites / 2) {
            group->addChild(ColorLayer::create({0, 0, 255, 100}, 50, 50));
        }
    }
    drawFrame();
    const auto& stats = window->renderer().lastFrameStats();
    EXPECT_EQ(stats.geometryCalls, c.expectedCalls);
    // Two triangles per sprite, and two for the layer if there is one. This number does not depend
    // on batching, so it shows that no quad was lost in merging.
    EXPECT_EQ(stats.triangles, static_cast<uint64_t>(2 * c.sprites + (c.layerBetween ? 2 : 0)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBatching,
    ::testing::Values(BatchCase{"sharedTexture", 50, false, false, false, 1},
                      BatchCase{"alternatingTextures", 10, true, false, false, 10},
                      BatchCase{"alternatingBlend", 10, false, true, false, 10},
                      BatchCase{"untexturedLayerBetween", 10, false, false, true, 3}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

TEST_F(RenderTest, TexturesUploadOnceAndAgainWhenTheirPixelsChange) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    // The surface goes to the texture here; the test does not free it and later reaches it through
    // texture->surface().
    auto texture = perch::TextureCache::fromSurface("dynamic", surface);
    ASSERT_NE(texture, nullptr);
    auto s = Sprite::createWithTexture(texture);
    s->setPosition(320, 480);
    s->setScale(20);
    scene->addChild(s);

    EXPECT_TRUE(colorNear(probe(drawFrame(), {325, 485}), kRed));
    // The first frame has to send the pixels to the renderer. The next one draws the same texture
    // and must send nothing.
    EXPECT_EQ(window->renderer().lastFrameStats().uploads, 1u);
    drawFrame();
    EXPECT_EQ(window->renderer().lastFrameStats().uploads, 0u);

    SDL_FillRect(texture->surface(), nullptr,
                 SDL_MapRGBA(texture->surface()->format, 0, 0, 255, 255));
    // Whoever writes into a texture's surface raises its version as well. The renderer keeps its
    // own copy of the pixels, and the count tells it that the copy is out of date.
    ++texture->version;
    EXPECT_TRUE(colorNear(probe(drawFrame(), {325, 485}), kBlue));
    EXPECT_EQ(window->renderer().lastFrameStats().uploads, 1u);
}

TEST_F(RenderTest, TexturesSurviveTheirRenderer) {
    // A texture outside the cache (as labels make) outlives the window that drew it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 255, 0, 255));
    // Made directly from a surface and held only by this test and its sprite, unlike the one
    // loaded from a file below.
    auto loose = perch::TextureCache::fromSurface("loose", surface);
    auto s = Sprite::createWithTexture(loose);
    s->setPosition(320, 480);
    s->setScale(20);
    scene->addChild(s);
    auto cached = sprite(solid("cached.png", kRed), {100, 100}, 20);
    scene->addChild(cached);
    drawFrame();

    openWindow(64, 96);  // the first renderer is gone; both textures draw again in the new one
    const auto frame = drawFrame();
    EXPECT_TRUE(colorNear(probe(frame, {325, 485}), kGreen));
    EXPECT_TRUE(colorNear(probe(frame, {105, 105}), kRed));
    // One upload for each of the two textures: copies made by the old renderer are of no use in
    // the new one.
    EXPECT_EQ(window->renderer().lastFrameStats().uploads, 2u);

    // The order matters: the stage lets go of the renderer before the window that owns it is
    // destroyed, and the window goes before the textures, so that the textures are the ones left
    // over.
    stage().setRenderer(nullptr);
    window.reset();
    // The scene and s both keep the sprite alive, and the sprite keeps its texture. Both have to
    // let go before loose is the last owner.
    s->removeFromParent();
    s.reset();
    loose.reset();  // frees no SDL texture twice (the sanitizer build checks)
}

TEST_F(RenderTest, CapturedPngHoldsTheFrame) {
    scene->addChild(ColorLayer::create({10, 200, 30, 255}));
    auto half = ColorLayer::create({250, 20, 90, 255}, 320, 480);
    scene->addChild(half);
    // Draws without capturing, as the two captures are made separately below, one to the file and
    // one to memory.
    stage().draw();
    const std::string path = (tempDir() / "shot.png").string();
    ASSERT_TRUE(window->capturePng(path));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // IMG_Load picks a pixel format to suit the file. After conversion to RGBA32 the bytes lie in
    // the order r, g, b, a and a row can be read as Color4B.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    const auto frame = window->captureFrame();
    ASSERT_EQ(rgba->w, frame.width);
    ASSERT_EQ(rgba->h, frame.height);
    int differing = 0;
    for (int y = 0; y < rgba->h; ++y) {
        // pitch counts bytes, not pixels, so the row is stepped to as bytes before the cast.
        const auto* row = reinterpret_cast<const Color4B*>(
            static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch);
        for (int x = 0; x < rgba->w; ++x) {
            differing += row[x] == frame.at(x, y) ? 0 : 1;
        }
    }
    SDL_FreeSurface(rgba);
    EXPECT_EQ(differing, 0);
    // The second layer fills the lower left quarter. Row 90 is near the bottom and shows it; row
    // 10 is near the top and shows the ground.
    EXPECT_TRUE(colorNear(frame.at(10, 90), {250, 20, 90, 255}));
    EXPECT_TRUE(colorNear(frame.at(50, 10), {10, 200, 30, 255}));
}

TEST_F(RenderTest, CaptureToAnUnwritablePathFailsWithOneLogLine) {
    std::vector<std::string> lines;
    perch::setLogSink([&](const std::string& l) { lines.push_back(l); });
    stage().draw();
    // The missing directory is not created on the way. The call reports failure through its result
    // and one log line.
    EXPECT_FALSE(window->capturePng((tempDir() / "no-such-dir" / "shot.png").string()));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(RenderTest, DrawTrianglesDropsOutOfRangeIndices) {
    std::vector<std::string> lines;
    perch::setLogSink([&](const std::string& l) { lines.push_back(l); });
    auto& r = window->renderer();
    // Calls the renderer directly, without a stage, so the test has to open and close the frame
    // itself.
    r.beginFrame(stage().getWinSize());
    const perch::Vertex v[3] = {
        {{0, 0}, kWhite, {}}, {{640, 0}, kWhite, {}}, {{0, 960}, kWhite, {}}};
    // Three vertices have the indices 0 to 2, so 3 is the first one outside.
    const int bad[3] = {0, 1, 3};
    r.drawTriangles(nullptr, v, 3, bad, 3, BlendMode::Alpha);
    // The same call again, to show that the message is not repeated. Neither call reaches SDL, as
    // the count of 0 below says.
    r.drawTriangles(nullptr, v, 3, bad, 3, BlendMode::Alpha);
    r.endFrame();
    EXPECT_EQ(r.lastFrameStats().geometryCalls, 0u);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(RenderWindow, PortraitFitKeepsTwoByThree) {
    using PS = perch::Window::PixelSize;
    // The margin comes off the height: 1080 - 80 = 1000. The largest 2:3 size in whole steps is
    // then 333 x (2, 3) = 666 x 999, not 667 x 1000, which would miss the ratio.
    EXPECT_EQ(perch::Window::portraitFit(1920, 1080, 80), (PS{666, 999}));
    // Here the width is the limit: 800 / 2 = 400 steps, giving 400 x 3 = 1200 in height, within
    // the 1280 there are.
    EXPECT_EQ(perch::Window::portraitFit(800, 1280, 0), (PS{800, 1200}));
    // A margin larger than the screen leaves nothing, and the answer is 0 x 0 rather than a
    // negative size.
    EXPECT_EQ(perch::Window::portraitFit(60, 60, 80), (PS{0, 0}));
    // The result depends on the machine, so only the exact ratio is checked.
    const PS any = perch::Window::largestPortraitSize();
    EXPECT_EQ(any.width * 3, any.height * 2);
}

// True only if the environment names the dummy driver. Tests that open windows ask this first, so
// that a run on a desktop does not put windows on the user's screen.
bool dummyVideo() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver != nullptr && std::string(driver) == "dummy";
}

// Start-up work the first frame does not need waits until a window has shown one; once one
// has, such work runs at once. (A window may have been shown earlier in this process.)
TEST_F(RenderTest, WorkAfterTheFirstFrameWaitsForAWindowToShowOne) {
    if (!dummyVideo()) {
        GTEST_SKIP() << "opens a window only under SDL_VIDEODRIVER=dummy";
    }
    // The callback shares ownership of the counter. It may be kept until some later window shows a
    // frame, after this test has ended early, and a reference to a local would then be dangling.
    auto ran = std::make_shared<int>(0);
    perch::Window::afterFirstFrame([ran] { ++*ran; });
    // False if an earlier test in this process has already shown a frame; the work has then run at
    // once, and there is no waiting to check.
    const bool waited = *ran == 0;
    stage().setRenderer(nullptr);
    window = perch::Window::createWindowed("bramble test", 96, 96);
    ASSERT_NE(window, nullptr);
    stage().setRenderer(&window->renderer());
    // Drawing alone is not showing. The work must still be waiting after this and run in
    // present().
    stage().draw();
    if (waited) {
        EXPECT_EQ(*ran, 0) << "ran before anything was shown";
    }
    window->present();
    EXPECT_EQ(*ran, 1);
    // Another frame, to see that the work is not run a second time. The check at the end would
    // then find 3 and not 2.
    window->present();
    perch::Window::afterFirstFrame([ran] { ++*ran; });
    EXPECT_EQ(*ran, 2) << "once a frame has been shown, at once and only once";
}

TEST_F(RenderTest, WindowedOutputCapturesTheFrameAfterPresent) {
    if (!dummyVideo()) {
        GTEST_SKIP() << "opens a window only under SDL_VIDEODRIVER=dummy";
    }
    stage().setRenderer(nullptr);
    // A square window around a 2:3 design: the picture is 64 pixels wide and begins at x = 16, so
    // x = 4 lies in a bar.
    window = perch::Window::createWindowed("bramble test", 96, 96);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isHeadless());
    EXPECT_EQ(window->frameSize(), (perch::Window::PixelSize{96, 96}));
    stage().setRenderer(&window->renderer());
    scene->addChild(ColorLayer::create(kGreen));
    stage().draw();
    window->present();
    // A presented back buffer is undefined; the capture draws the frame again.
    const auto frame = window->captureFrame();
    EXPECT_TRUE(colorNear(frame.at(48, 48), kGreen));
    EXPECT_TRUE(colorNear(frame.at(4, 48), kBlack));
    const Vec2 centre = window->windowToDesign(48, 48);
    EXPECT_NEAR(centre.x, 320, 0.01);
    EXPECT_NEAR(centre.y, 480, 0.01);
}

TEST_F(RenderTest, AWindowKeepsItsWindowedPlaceThroughFullscreen) {
    if (!dummyVideo()) {
        GTEST_SKIP() << "opens a window only under SDL_VIDEODRIVER=dummy";
    }
    stage().setRenderer(nullptr);
    // Sizes other than the 96 x 96 used elsewhere, so that a default could not be taken for the
    // remembered place.
    perch::Window::Placement asked;
    asked.x = 0;
    asked.y = 0;
    asked.width = 120;
    asked.height = 180;
    window = perch::Window::createWindowed("bramble test", asked);
    ASSERT_NE(window, nullptr);
    perch::Window::Placement now = window->placement();
    EXPECT_EQ(now.width, 120);
    EXPECT_EQ(now.height, 180);
    EXPECT_FALSE(now.fullscreen);

    window->setFullscreen(true);
    // Asked of the window and not assumed, because a video driver may refuse the change.
    if (!window->isFullscreen()) {
        GTEST_SKIP() << "this video driver has no fullscreen";
    }
    // Fullscreen, the place to come back to is still the windowed one.
    now = window->placement();
    EXPECT_TRUE(now.fullscreen);
    EXPECT_EQ(now.width, 120);
    EXPECT_EQ(now.height, 180);
    window->toggleFullscreen();
    EXPECT_FALSE(window->isFullscreen());
    // Having been fullscreen must leave no trace in the size the window returns to.
    now = window->placement();
    EXPECT_EQ(now.width, 120);
    EXPECT_EQ(now.height, 180);
}

TEST_F(RenderTest, AWindowAskedForSoftwareDrawsWithSdlsOwnPixels) {
    if (!dummyVideo()) {
        GTEST_SKIP() << "opens a window only under SDL_VIDEODRIVER=dummy";
    }
    stage().setRenderer(nullptr);
    window = perch::Window::createWindowed("bramble test", 96, 96,
                                           perch::Window::RendererChoice::Software);
    ASSERT_NE(window, nullptr);
    // The name SDL gives its software renderer. It shows that the choice was honoured and not
    // replaced by another driver.
    EXPECT_EQ(window->rendererName(), "software");
    stage().setRenderer(&window->renderer());
    scene->addChild(ColorLayer::create(kGreen));
    stage().draw();
    window->present();
    EXPECT_TRUE(colorNear(window->captureFrame().at(48, 48), kGreen));
}

TEST(RenderWindow, OnlyAMachineWithoutAnyGpuDeviceCountsAsGpuLess) {
#if !defined(__linux__) || defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "device nodes are looked for on Linux only";
#else
    namespace fs = std::filesystem;
    // The process id keeps two test runs on one machine from sharing the directory and deleting
    // each other's nodes.
    const fs::path root = fs::temp_directory_path() / ("bramble-dev-" + std::to_string(getpid()));
    const struct {
        const char* node;  // made under the fake /dev; "" = none
        bool absent;
    } cases[] = {
        {"", true}, {"dri", false}, {"nvidiactl", false}, {"nvidia0", false}, {"snd", true}};
    for (const auto& c : cases) {
        // Starts each case from an empty directory; a node left by the case before would otherwise
        // count as a device.
        fs::remove_all(root);
        fs::create_directories(root);
        if (*c.node != 0) {
            // A plain directory is enough to stand for a device node, so the test needs no special
            // rights.
            fs::create_directories(root / c.node);
        }
        EXPECT_EQ(perch::Window::gpuDeviceAbsent(root.string()), c.absent) << c.node;
    }
    // A renderer named in the environment is the user's choice, device or not.
    fs::remove_all(root);
    fs::create_directories(root);
    const char* before = std::getenv("SDL_RENDER_DRIVER");
    // Copied into a string at once, since the pointer from getenv() may no longer be good after
    // setenv() changes the variable.
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    // The directory is empty, which gave "absent" in the first case. With a renderer named, the
    // answer has to turn to false.
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    EXPECT_FALSE(perch::Window::gpuDeviceAbsent(root.string()));
    if (kept) {
        setenv("SDL_RENDER_DRIVER", kept->c_str(), 1);
    } else {
        // A variable that was not set is removed again and not left behind empty, since the two
        // are different states.
        unsetenv("SDL_RENDER_DRIVER");
    }
    fs::remove_all(root);
#endif
}

TEST(RenderWindow, NoDisplayUnderTheDummyDriver) {
    if (!dummyVideo()) {
        GTEST_SKIP() << "only meaningful with SDL_VIDEODRIVER=dummy";
    }
    // The dummy driver can open windows but shows them to nobody, so it must not count as a
    // display.
    EXPECT_FALSE(perch::Window::displayAvailable());
}

}  // namespace

// An opaque quad over the whole design area hides everything drawn before it: that is dropped
// unsent, and the picture stays exactly what it would have been.
struct CoverCase {
    const char* name;
    bool image;  // a sprite of a 4 x 4 image, else a colour layer
    Color4B color;
    perch::Rect area;  // design points
    // Degrees. Any turn, however slight, is expected to rule out the skipping.
    float rotation = 0;
    uint8_t opacity = 255;
    bool hole = false;  // one transparent pixel in the image
    // Applied to images only, like opacity and hole. A colour layer keeps its own mode.
    BlendMode blend = BlendMode::Alpha;
    // Whether the renderer is expected to drop what lies beneath the cover.
    bool skips = false;
};

void PrintTo(const CoverCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderCover : public RenderTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(RenderCover, WhatAnOpaqueFullScreenQuadHidesIsNotDrawn) {
    const CoverCase& c = GetParam();
    scene->addChild(ColorLayer::create(kRed));
    // Together with the red layer, this is what the cover can hide. Being turned, it also leaves
    // something in the frame's middle that would show through a cover wrongly taken for opaque.
    auto under = sprite(quadrants(), {200, 300}, 5);
    under->setRotation(30);
    scene->addChild(under);
    std::shared_ptr<perch::Node> cover;
    if (c.image) {
        auto s = Sprite::create(writePng("cover.png", 4, 4, [&c](int x, int y) {
            // One texel out of 16 is transparent, so opacity has to be judged from the pixels and
            // not from the sprite's settings alone.
            return c.hole && x == 1 && y == 2 ? Color4B{c.color.r, c.color.g, c.color.b, 0}
                                              : c.color;
        }));
        ASSERT_NE(s, nullptr);
        // Anchored at its lower left corner, so that area.origin means the same for the sprite as
        // for a layer.
        s->setAnchorPoint({0, 0});
        // The image is 4 texels wide, so a quarter of the wanted width is the scale: 642 / 4 =
        // 160.5.
        s->setScaleX(c.area.size.width / 4);
        s->setScaleY(c.area.size.height / 4);
        s->setBlendMode(c.blend);
        cover = s;
    } else {
        cover = ColorLayer::create(c.color, c.area.size.width, c.area.size.height);
    }
    cover->setPosition(c.area.origin);
    cover->setRotation(c.rotation);
    if (c.image) {
        cover->setOpacity(c.opacity);  // a colour layer takes its opacity from its colour
    }
    scene->addChild(cover);
    // Drawn after the cover and on top of it, so it must survive in every case.
    scene->addChild(sprite(quadrants(), {400, 600}, 3));

    // SDL's software renderer, and a GPU where a display has one.
    for (const bool gpu : {false, true}) {
        // Where no GPU window can be opened the loop simply ends; the software pass has been
        // checked by then.
        if (gpu && !openGpuWindow(64, 96)) {
            break;
        }
        if (!gpu) {
            openWindow(64, 96);
        }
        SCOPED_TRACE(window->rendererName());
        // The first frame is drawn in full and serves as the standard for the second, in which the
        // renderer may skip.
        window->renderer().setSkipCovered(false);
        const auto all = drawFrame();
        EXPECT_EQ(window->renderer().lastFrameStats().coveredTriangles, 0u);
        window->renderer().setSkipCovered(true);
        const auto skipped = drawFrame();
        EXPECT_EQ(window->renderer().lastFrameStats().coveredTriangles > 0, c.skips);
        ASSERT_EQ(all.pixels.size(), skipped.pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < all.pixels.size(); ++i) {
            differing += all.pixels[i] == skipped.pixels[i] ? 0 : 1;
        }
        // Exact equality in every case, including those that expect no skipping: the shortcut may
        // save work but never change a pixel.
        EXPECT_EQ(differing, 0u);
    }
}

// One pixel is ten points here, and a pixel counts as covered when its centre is. Edges 0.3 points
// inside are 0.03 pixels and still cover every centre. An edge 6 points inside is 0.6 pixels,
// beyond the first centres at 0.5, so the layer below shows there. The images reach one point past
// the design on each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCover,
    ::testing::Values(
        CoverCase{
            "opaqueLayer", false, kBlue, {0, 0, 640, 960}, 0, 255, false, BlendMode::Alpha, true},
        CoverCase{
            "opaqueImage", true, kGreen, {-1, -1, 642, 962}, 0, 255, false, BlendMode::Alpha, true},
        CoverCase{"oversizedLayer",
                  false,
                  kBlue,
                  {-30, -20, 700, 1000},
                  0,
                  255,
                  false,
                  BlendMode::Alpha,
                  true},
        CoverCase{"translucentLayer",
                  false,
                  {0, 0, 255, 200},
                  {0, 0, 640, 960},
                  0,
                  255,
                  false,
                  BlendMode::Alpha,
                  false},
        CoverCase{
            "fadedImage", true, kGreen, {-1, -1, 642, 962}, 0, 254, false, BlendMode::Alpha, false},
        CoverCase{"imageWithAHole",
                  true,
                  kGreen,
                  {-1, -1, 642, 962},
                  0,
                  255,
                  true,
                  BlendMode::Alpha,
                  false},
        CoverCase{
            "oneRowShort", false, kBlue, {0, 15, 640, 945}, 0, 255, false, BlendMode::Alpha, false},
        CoverCase{"additive",
                  true,
                  {40, 40, 40, 255},
                  {-1, -1, 642, 962},
                  0,
                  255,
                  false,
                  BlendMode::Additive,
                  false},
        // A design of fractional size puts the edges a hair inside the frame's, or further.
        CoverCase{"aHairInside",
                  false,
                  kBlue,
                  {0.3f, 0.3f, 639.5f, 959.4f},
                  0,
                  255,
                  false,
                  BlendMode::Alpha,
                  true},
        CoverCase{"overHalfAPixelInside",
                  false,
                  kBlue,
                  {6, 0, 634, 960},
                  0,
                  255,
                  false,
                  BlendMode::Alpha,
                  false},
        CoverCase{"overHalfAPixelShort",
                  true,
                  kGreen,
                  {-1, -1, 642, 955},
                  0,
                  255,
                  false,
                  BlendMode::Alpha,
                  false},
        CoverCase{"turned",
                  false,
                  kBlue,
                  {-700, -500, 2000, 2000},
                  0.5f,
                  255,
                  false,
                  BlendMode::Alpha,
                  false}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

// Quads side by side at fractional pixel positions: each pixel belongs to exactly one of them
// (the one its centre lies in), with no seam and no double blend where they meet.
TEST_F(RenderTest, AdjacentUnturnedQuadsNeitherPartNorOverlap) {
    openWindow(64, 96);  // one pixel is ten points
    for (int i = 0; i < 14; ++i) {
        // Half-transparent, so that mistakes show in both directions: on black a pixel drawn once
        // is 128, one drawn twice about 192, and one left out 0.
        auto l = ColorLayer::create({255, 255, 255, 128}, 37, 500);
        l->setPosition(8.0f + 37.0f * static_cast<float>(i), 100);
        scene->addChild(l);
    }
    const auto frame = drawFrame();
    // 60.5 pixels from the top is design height 355, well inside the layers' 100 to 600.
    const int row = 60;  // output pixels from the top, inside the layers
    // From 0.8 to 52.6 pixels: the centres of pixels 1 to 52.
    for (int x = 1; x <= 52; ++x) {
        EXPECT_TRUE(colorNear(frame.at(x, row), {128, 128, 128, 255}, 2)) << "pixel " << x;
    }
    // The centre of pixel 0 is at 0.5, before the first layer starts at 0.8. That of pixel 53 is
    // at 53.5, after the last one ends at 52.6.
    EXPECT_TRUE(colorNear(frame.at(0, row), kBlack, 0));
    EXPECT_TRUE(colorNear(frame.at(53, row), kBlack, 0));
}

// Drawn at one texel per pixel, an unturned image is its texture, exactly; between pixels, on
// the pixels nearest its corners.
TEST_F(RenderTest, UnturnedImageAtItsOwnSizeIsItsTexture) {
    // One output pixel per design point, so scale 1 is one texel per pixel.
    openWindow(640, 960);
    const std::string path = writePng("grain.png", 16, 16, [](int x, int y) {
        // Red tells the column and green the row, so no two texels are alike and a shift by a
        // single pixel fails.
        return Color4B{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                       static_cast<uint8_t>((x * y) % 256), 255};
    });
    struct Case {
        Vec2 position;  // the centre, in points (y up)
        int left, top;  // output pixel of the top-left corner
    };
    const Case cases[] = {
        {{108, 808}, 100, 144},
        // The corner at (100.6, 144.4): the nearest whole pixels are 101 and 144.
        {{108.6f, 807.6f}, 101, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y);
        auto s = sprite(path, c.position, 1);
        scene->addChild(s);
        const auto frame = drawFrame();
        // Taken out before the comparisons, which may leave the function, and so that the next
        // case has the frame to itself.
        s->removeFromParent();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const Color4B want{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                                   static_cast<uint8_t>((x * y) % 256), 255};
                // Tolerance 0: any filtering between texels would fail here. ASSERT stops at the
                // first wrong pixel instead of reporting up to 256 of them.
                ASSERT_TRUE(colorNear(frame.at(c.left + x, c.top + y), want, 0)) << x << "," << y;
            }
        }
        // Together with the one below: the pixels just left of and above the corner are untouched,
        // so the image has not been widened to cover the fraction.
        EXPECT_TRUE(colorNear(frame.at(c.left - 1, c.top), kBlack, 0));
        EXPECT_TRUE(colorNear(frame.at(c.left, c.top - 1), kBlack, 0));
    }
}

// A mirrored image reaching past the window's edges (scenery copied to fill a wide screen) is
// drawn, mirrored, and nothing is read beyond its texture.
TEST_F(RenderTest, MirroredImagesPastTheEdgesDrawMirrored) {
    struct Case {
        const char* what;
        Vec2 scale;
        Vec2 position;  // design points; one pixel is ten points
        int px;         // an output pixel inside the visible part
        Color4B upper;  // what its upper and lower halves show there
        Color4B lower;
    };
    const Case cases[] = {
        {"mirrored, past the left", {-20, 20}, {0, 480}, 10, kRed, kBlue},
        {"mirrored, past the right", {-20, 20}, {640, 480}, 54, kGreen, kWhite},
        {"upside down, past the left", {20, -20}, {0, 480}, 10, kWhite, kGreen},
        {"both, past the right", {-20, -20}, {640, 480}, 54, kWhite, kGreen},
    };
    openWindow(64, 96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop reuses one scene, and the previous case's sprite would lie in the same place.
        scene->removeAllChildren();
        auto s = sprite(quadrants(), c.position);
        // Mirrored through a negative scale and not through setFlippedX(), so the corners
        // themselves reach the renderer in reversed order.
        s->setScaleX(c.scale.x);
        s->setScaleY(c.scale.y);
        scene->addChild(s);
        const auto frame = drawFrame();
        // The image covers rows 28 to 68 (design y 280 to 680); its halves meet at row 48.
        EXPECT_TRUE(colorNear(frame.at(c.px, 38), c.upper, 8)) << "upper";
        EXPECT_TRUE(colorNear(frame.at(c.px, 58), c.lower, 8)) << "lower";
    }
}

// The same at full size, where reading past a large texture would fault.
TEST_F(RenderTest, LargeMirroredImagesPastTheEdgesDraw) {
    openWindow(768, 1024);
    // As large as the design itself, unlike the 20 x 20 picture above.
    const std::string big = writePng("big-quadrants.png", 640, 960, [](int x, int y) {
        if (y < 480) {
            return x < 320 ? kRed : kGreen;
        }
        return x < 320 ? kBlue : kWhite;
    });
    // Centred on the left and on the right edge of the design in turn, so that each time half of
    // the image lies beyond it.
    for (const float x : {0.0f, 640.0f}) {
        scene->removeAllChildren();
        auto s = sprite(big, {x, 480});
        s->setScaleX(-1.0666f);
        s->setScaleY(1.0666f);
        scene->addChild(s);
        const auto frame = drawFrame();
        // The colours are checked in the small version above. Here it is enough that drawing
        // returns, as a read far outside the texture would end the process.
        ASSERT_FALSE(frame.empty());
    }
}

// On a 4096 x 4096 frame, large turned, mirrored and atlas-cut images (a turning halo on a
// big headless frame) draw whole: SDL's software triangle filler, given them as they are,
// reads far outside their textures.
TEST_F(RenderTest, LargeTurnedImagesOnAHugeFrameDraw) {
    struct Case {
        const char* what;
        float rotation;
        bool mirrored;
        bool atlas;  // the quadrants in the far corner of a texture twice their size
    };
    const Case cases[] = {
        {"turned", 30, false, false},
        {"mirrored", 0, true, false},
        {"turned, cut from an atlas", 50, false, true},
    };
    openWindow(4096, 4096);  // one design point is 4.27 pixels
    // Takes the length of a half as a parameter, so that the same pattern serves the whole picture
    // and the cut in the atlas.
    const auto quadrant = [](int x, int y, int half) {
        if (y < half) {
            return x < half ? kRed : kGreen;
        }
        return x < half ? kBlue : kWhite;
    };
    const std::string whole =
        writePng("quadrants-512.png", 512, 512, [&](int x, int y) { return quadrant(x, y, 256); });
    const std::string atlas = writePng("atlas-1024.png", 1024, 1024, [&](int x, int y) {
        // Yellow everywhere outside the cut: it occurs in none of the expected colours, so
        // sampling beyond the cut cannot pass for a right answer.
        return x < 512 || y < 512 ? kYellow : quadrant(x - 512, y - 512, 256);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        auto s = sprite(c.atlas ? atlas : whole, {320, 480});
        if (c.atlas) {
            // In texels from the top left, matching the corner where the atlas was given its
            // quadrants.
            s->setTextureRect({512, 512, 512, 512});
        }
        s->setScale(1.4f);  // about 3,060 pixels a side
        s->setRotation(c.rotation);
        s->setFlippedX(c.mirrored);
        scene->addChild(s);
        const auto frame = drawFrame();
        ASSERT_FALSE(frame.empty());
        // Reordered corners suffice for a whole image; the atlas's cut is split.
        const uint64_t triangles = window->renderer().lastFrameStats().triangles;
        // An unsplit sprite is 2 triangles. The whole image must stay at that even when turned or
        // mirrored, while the cut has to come out as more.
        EXPECT_EQ(triangles > 2, c.atlas) << triangles;
        // Each quadrant's middle, in the image's own points (y up).
        const struct {
            Vec2 at;
            Color4B want;
        } probes[] = {{{128, 384}, c.mirrored ? kGreen : kRed},
                      {{384, 384}, c.mirrored ? kRed : kGreen},
                      {{128, 128}, c.mirrored ? kWhite : kBlue},
                      {{384, 128}, c.mirrored ? kBlue : kWhite}};
        for (const auto& p : probes) {
            // Lets the node apply its own scale and turn. At scale 1.4 the points end up about 253
            // points from the centre, within the 320 to the design's sides at any angle.
            const Vec2 design = s->convertToWorldSpace(p.at);
            EXPECT_TRUE(colorNear(probe(frame, design), p.want)) << p.at.x << "," << p.at.y;
        }
    }
}
