#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "support/RenderFixture.h"

using perch::Color3B;
using perch::Color4B;
using perch::ColorLayer;
using perch::ListView;
using perch::Panel;
using perch::Rect;
using perch::Size;
using perch::Vec2;
using perch::Widget;
using testing_support::colorNear;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};

std::shared_ptr<Panel> solidPanel(const std::string& name, Size size, Color4B c) {
    auto p = Panel::create();
    p->setName(name);
    p->setContentSize(size);
    p->setBackgroundColorType(Panel::BackgroundType::Solid);
    p->setBackgroundColor({c.r, c.g, c.b});
    return p;
}

std::shared_ptr<Panel> clipPanel(Vec2 pos, Size size) {
    auto p = Panel::create();
    p->setContentSize(size);
    p->setPosition(pos);
    p->setClippingEnabled(true);
    return p;
}

// Far larger than the design area, so whatever clips it decides what shows.
std::shared_ptr<ColorLayer> flood(Color4B c) {
    auto layer = ColorLayer::create(c, 4000, 4000);
    layer->setPosition(-2000, -2000);
    return layer;
}

int litPixels(const perch::FrameImage& frame) {
    int n = 0;
    for (const Color4B& p : frame.pixels) {
        n += (p.r > 8 || p.g > 8 || p.b > 8) ? 1 : 0;
    }
    return n;
}

class ClipTest : public testing_support::RenderFixture {
protected:
    // Half a design point per output pixel, so edges can be probed a point either side.
    void SetUp() override {
        RenderFixture::SetUp();
        openWindow(320, 480);
    }
    perch::SdlRenderer& renderer() { return window->renderer(); }
};

// A 200 x 200 list at (200, 300) with four 200 x 100 rows 20 apart (content 460 tall), scrolled
// by 50. On screen row 0 spans y 450..550 (half out above the list), row 1 330..430, row 2
// 210..310 (mostly out below) and row 3 90..190 (wholly out).
class ClipListTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        list = ListView::create();
        list->setContentSize({200, 200});
        list->setPosition(Vec2(200, 300));
        list->setItemsMargin(20);
        list->setScrollBarEnabled(false);
        const Color4B colors[4] = {kRed, kGreen, kBlue, kYellow};
        for (int i = 0; i < 4; ++i) {
            auto row = solidPanel("row" + std::to_string(i), {200, 100}, colors[i]);
            row->setTouchEnabled(true);
            row->addClickEventListener([this](Widget* w) { clicked.push_back(w->getName()); });
            list->pushBackCustomItem(row);
        }
        scene->addChild(list);
        list->jumpToOffset(50);
    }
    std::shared_ptr<ListView> list;
    std::vector<std::string> clicked;
};

TEST_F(ClipListTest, RowsScrolledHalfOutDrawOnlyInsideTheList) {
    ASSERT_TRUE(list->isClippingEnabled());
    struct Probe {
        const char* what;
        Vec2 at;
        Color4B inside;   // with the list clipping
        Color4B outside;  // with clipping off
    };
    const Probe probes[] = {
        {"row 0 inside, just under the top edge", {300, 499}, kRed, kRed},
        {"row 0 outside, just over the top edge", {300, 501}, kBlack, kRed},
        {"row 0 outside, well above", {300, 540}, kBlack, kRed},
        {"between rows 0 and 1", {300, 440}, kBlack, kBlack},
        {"row 1 in the middle", {300, 380}, kGreen, kGreen},
        {"row 2 inside, just over the bottom edge", {300, 301}, kBlue, kBlue},
        {"row 2 outside, just under the bottom edge", {300, 299}, kBlack, kBlue},
        {"row 2 outside, well below", {300, 220}, kBlack, kBlue},
        {"row 3, wholly out", {300, 140}, kBlack, kYellow},
        {"beside the list", {150, 380}, kBlack, kBlack},
    };
    auto frame = drawFrame();
    for (const Probe& p : probes) {
        EXPECT_TRUE(colorNear(probe(frame, p.at), p.inside)) << p.what;
    }
    EXPECT_EQ(renderer().clipDepth(), 0u);

    // The probes above really look at rows that reach out of the list.
    list->setClippingEnabled(false);
    frame = drawFrame();
    for (const Probe& p : probes) {
        EXPECT_TRUE(colorNear(probe(frame, p.at), p.outside)) << p.what << " (unclipped)";
    }
}

TEST_F(ClipListTest, TouchesReachExactlyTheRowsThatAreDrawn) {
    const auto frame = drawFrame();
    const std::vector<std::pair<Color4B, std::string>> rowColors = {
        {kRed, "row0"}, {kGreen, "row1"}, {kBlue, "row2"}, {kYellow, "row3"}};
    int seenRows = 0;
    // Up through the rows hanging out of the list and the list itself, in steps of five points,
    // never on an edge (edges lie on multiples of ten; a probe reads the pixel just below it).
    for (float y = 87; y <= 577; y += 5) {
        const Vec2 at(300, y);
        std::string drawn;
        for (const auto& [color, name] : rowColors) {
            if (colorNear(probe(frame, at), color)) {
                drawn = name;
            }
        }
        clicked.clear();
        stage().events().dispatchTouch(perch::TouchPhase::Began, 1, at);
        stage().events().dispatchTouch(perch::TouchPhase::Ended, 1, at);
        const std::string touched = clicked.empty() ? "" : clicked.front();
        EXPECT_EQ(touched, drawn) << "at y " << y;
        seenRows += drawn.empty() ? 0 : 1;
    }
    EXPECT_GT(seenRows, 20);  // the sweep crossed visible rows, not only empty space
}

TEST_F(ClipTest, NestedClipsIntersectAndTheViewIsWholeAgainAfterThem) {
    // Outer 100..400, inner 300..600 on both axes: only 300..400 shows.
    auto outer = clipPanel({100, 100}, {300, 300});
    auto inner = clipPanel({200, 200}, {300, 300});
    inner->addChild(flood(kRed));
    outer->addChild(inner);
    scene->addChild(outer);
    // Drawn after both clips are gone: must not be cut by them.
    auto after = ColorLayer::create(kGreen, 100, 100);
    after->setPosition(500, 700);
    scene->addChild(after);

    const auto frame = drawFrame();
    struct Probe {
        const char* what;
        Vec2 at;
        Color4B want;
    };
    const Probe probes[] = {
        {"in both", {350, 350}, kRed},
        {"in both, near the corner", {399, 301}, kRed},
        {"inner only", {450, 350}, kBlack},
        {"inner only, above", {350, 450}, kBlack},
        {"outer only", {250, 250}, kBlack},
        {"neither", {50, 50}, kBlack},
        {"drawn after the clips", {550, 750}, kGreen},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(colorNear(probe(frame, p.at), p.want)) << p.what;
    }
    EXPECT_EQ(renderer().clipDepth(), 0u);
}

TEST_F(ClipTest, ManySpritesInsideOneClipStayOneBatch) {
    const std::string png = writePng("dot.png", 4, 4, [](int, int) { return kRed; });
    auto panel = clipPanel({0, 0}, {320, 480});
    for (int i = 0; i < 50; ++i) {
        auto s = perch::Sprite::create(png);
        ASSERT_NE(s, nullptr);
        s->setPosition(static_cast<float>(10 + (i % 10) * 30), static_cast<float>(10 + i * 9));
        panel->addChild(s);
    }
    scene->addChild(panel);
    stage().draw();
    EXPECT_EQ(renderer().lastFrameStats().geometryCalls, 1u);
    EXPECT_EQ(renderer().lastFrameStats().triangles, 100u);

    // A nested clip covering the same pixels changes nothing, so it breaks nothing either.
    auto same = clipPanel({0, 0}, {320, 480});
    panel->removeFromParent();
    same->addChild(panel);
    scene->addChild(same);
    stage().draw();
    EXPECT_EQ(renderer().lastFrameStats().geometryCalls, 1u);
}

TEST_F(ClipTest, AClipWithNothingOnScreenDrawsNothing) {
    struct Case {
        const char* what;
        Vec2 pos;
        Size size;
        float scale;
    };
    const Case cases[] = {
        {"right of the view", {700, 100}, {200, 200}, 1},
        {"below the view", {100, -400}, {200, 200}, 1},
        {"above the view", {100, 1000}, {200, 200}, 1},
        {"no width", {100, 100}, {0, 200}, 1},
        {"squashed to nothing", {100, 100}, {200, 200}, 0},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        auto panel = clipPanel(c.pos, c.size);
        panel->setScale(c.scale);
        panel->addChild(flood(kRed));
        scene->addChild(panel);
        const auto frame = drawFrame();
        EXPECT_EQ(litPixels(frame), 0) << c.what;
        EXPECT_EQ(renderer().lastFrameStats().geometryCalls, 0u) << c.what;
        EXPECT_EQ(renderer().clipDepth(), 0u) << c.what;
    }
}

TEST_F(ClipTest, AClipReachingPastTheDesignAreaStaysOutOfTheLetterbox) {
    // 480 x 480 pixels: the design shows 320 wide in the middle, 80 pixels of border each side.
    openWindow(480, 480);
    auto panel = clipPanel({-200, 100}, {400, 200});
    panel->addChild(flood(kRed));
    scene->addChild(panel);
    const auto frame = drawFrame();
    const int row = 480 - 150 / 2;  // design y 150
    EXPECT_TRUE(colorNear(frame.at(40, row), kBlack)) << "left border";
    EXPECT_TRUE(colorNear(frame.at(81, row), kRed)) << "left edge of the design area";
    EXPECT_TRUE(colorNear(frame.at(80 + 99, row), kRed)) << "just inside the clip";
    EXPECT_TRUE(colorNear(frame.at(80 + 101, row), kBlack)) << "just past the clip";
}

TEST_F(ClipTest, ARotatedPanelClipsToItsUprightBox) {
    // A 200 x 200 square centred on (320, 480), turned 45 degrees: its upright box reaches
    // about 141 points from the centre each way.
    auto panel = clipPanel({320, 480}, {200, 200});
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setRotation(45);
    panel->addChild(flood(kRed));
    scene->addChild(panel);
    const auto frame = drawFrame();
    EXPECT_TRUE(colorNear(probe(frame, {320, 480}), kRed));
    // Outside the turned square but inside its upright box.
    EXPECT_TRUE(colorNear(probe(frame, {320 + 125, 480 + 125}), kRed));
    EXPECT_TRUE(colorNear(probe(frame, {320 + 150, 480}), kBlack));
    EXPECT_TRUE(colorNear(probe(frame, {320, 480 - 150}), kBlack));
}

TEST_F(ClipTest, PushAndPopStraightOnTheRenderer) {
    std::vector<std::string> lines;
    perch::setLogSink([&](const std::string& line) { lines.push_back(line); });
    perch::DrawState state;
    state.color = Color3B{0, 0, 255};
    auto& r = renderer();
    r.beginFrame(stage().getWinSize());
    r.pushClip(Rect(100, 100, 200, 200));
    r.pushClip(Rect(250, 250, 200, 200));  // leaves 250..300
    r.drawQuad(nullptr, state, Rect(0, 0, 640, 960), Rect(0, 0, 1, 1));
    r.popClip();
    r.popClip();
    r.popClip();                     // one too many: ignored, logged
    r.pushClip(Rect(0, 0, 10, 10));  // left open: cleared by the end of the frame
    r.endFrame();
    const auto frame = r.readPixels();
    EXPECT_TRUE(colorNear(probe(frame, {275, 275}), kBlue));
    EXPECT_TRUE(colorNear(probe(frame, {225, 225}), kBlack));
    EXPECT_TRUE(colorNear(probe(frame, {325, 325}), kBlack));
    EXPECT_EQ(r.clipDepth(), 0u);
    EXPECT_EQ(lines.size(), 1u);  // one line for a renderer's first imbalance, not one each
}

TEST(ClipLayoutTest, TheClipAttributeAndCloningCarryTheFlag) {
    const auto root = perch::LayoutReader::loadFromString(
        R"(<layout><Panel name="Panel_Root">
             <Panel name="Panel_Plain"/>
             <Panel name="Panel_Clip" clip="true"/>
             <ListView name="ListView_Default"/>
             <ListView name="ListView_Open" clip="false"/>
           </Panel></layout>)",
        "clip.csb");
    ASSERT_NE(root, nullptr);
    const auto flag = [&](const std::string& name) {
        auto* p = dynamic_cast<Panel*>(root->findByName(name));
        EXPECT_NE(p, nullptr) << name;
        return p != nullptr && p->isClippingEnabled();
    };
    EXPECT_FALSE(flag("Panel_Plain"));
    EXPECT_TRUE(flag("Panel_Clip"));
    EXPECT_TRUE(flag("ListView_Default"));
    EXPECT_FALSE(flag("ListView_Open"));

    const auto copy = dynamic_cast<Panel*>(root->findByName("Panel_Clip"))->clone();
    EXPECT_TRUE(dynamic_cast<Panel&>(*copy).isClippingEnabled());
}

}  // namespace
