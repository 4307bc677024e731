/*
 * Checks the small helpers for random numbers, time text, list splitting, node layout, world
 * coordinates, singletons and widget lookup, mostly by tables of inputs and expected results. The
 * clock, the design resolution and the two scale globals are shared state that the helpers read.
 * Tests that change them put them back, AutoLayout in its TearDown and the others on their last
 * line, so that the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Stage.h"
#include "engine/platform/WallClock.h"
#include "util/GTools.h"
#include "util/ScreenMetrics.h"
#include "util/Singleton.h"
#include "util/SupUtils.h"

using sup::SupUtils;

// The second argument is a count, not an upper bound: random(2, 4) gives 2 to 5. Comparing whole
// sets catches a value outside the range as well as one that never comes up, and 2000 draws make a
// missed value practically impossible.
TEST(GToolsRandom, CountIsTheNumberOfValues) {
    std::srand(7);
    struct Case {
        int min, count;
        std::set<int> expected;
    };
    const Case cases[] = {{1, 3, {1, 2, 3}}, {0, 3, {0, 1, 2}}, {2, 4, {2, 3, 4, 5}}, {5, 1, {5}}};
    for (const auto& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            seen.insert(GTools::getInstance()->random(c.min, c.count));
        }
        EXPECT_EQ(seen, c.expected) << "random(" << c.min << ", " << c.count << ")";
    }
}

// The game's seed (--seed, or the time at launch) decides every draw: the same seed plays the
// same game, another seed another one.
TEST(GToolsRandom, FollowsTheSeededSequence) {
    // Seeds anew on each call, so draws(42) starts the sequence over. With 32 draws out of seven
    // values, two seeds giving the same list by chance is next to impossible.
    auto draws = [](unsigned seed) {
        std::srand(seed);
        std::vector<int> v;
        for (int i = 0; i < 32; ++i) {
            v.push_back(GTools::getInstance()->random(3, 7));
        }
        return v;
    };
    const std::vector<int> a = draws(42);
    EXPECT_EQ(draws(42), a);
    EXPECT_NE(draws(43), a);
}

// Whole hours fall away: 3725 s is 1 h 2 min 5 s and reads "2:05", and 3600 reads "0:00". Minutes
// have no leading zero, seconds have two digits.
TEST(GToolsTime, IntToTimeDropsHours) {
    const std::pair<int, const char*> cases[] = {{0, "0:00"},    {9, "0:09"},   {10, "0:10"},
                                                 {59, "0:59"},   {60, "1:00"},  {3599, "59:59"},
                                                 {3600, "0:00"}, {3725, "2:05"}};
    for (const auto& [s, text] : cases) {
        EXPECT_EQ(GTools::getInstance()->intToTime(s), text) << s;
    }
}

TEST(GToolsTime, MachineTimeFollowsTheEngineClock) {
    // With the clock fixed, the readings can be compared exactly; it moves only through advance().
    perch::WallClock::setFixed(1'700'000'000);
    EXPECT_EQ(GTools::getInstance()->currentMachineTime(), 1'700'000'000);
    perch::WallClock::advance(90);
    EXPECT_EQ(GTools::getInstance()->currentMachineTime(), 1'700'000'090);
    perch::WallClock::reset();
}

TEST(SupUtilsSplit, PiecesBetweenBraces) {
    using V = std::vector<std::string>;
    // Without an opening brace there are no pieces, while a missing closing brace lets the text
    // run to its end. Text after the closing brace is ignored. Empty pieces between or after
    // separators are kept, yet "{}" gives none at all.
    const std::tuple<const char*, const char*, V> cases[] = {
        {"{3,5,8}", ",", V{"3", "5", "8"}},
        {"{3,,8}", ",", V{"3", "", "8"}},
        {"{3,5,}", ",", V{"3", "5", ""}},
        {"1,2,3", ",", V{}},
        {"{}", ",", V{}},
        {"{7", ",", V{"7"}},
        {"{1::2::3}tail", "::", V{"1", "2", "3"}},
        {"{9}", ",", V{"9"}},
    };
    for (const auto& [text, sep, expected] : cases) {
        EXPECT_EQ(SupUtils::SplitString(text, sep), expected) << text;
    }
}

TEST(SupUtilsSplit, AtMost127CharactersAreRead) {
    // The limit falls inside the digits: 127 of the 200 are kept, the opening brace not counted.
    // The closing brace is never reached, and the piece is still returned, as for "{7".
    std::string text = "{" + std::string(200, '1') + "}";
    auto pieces = SupUtils::SplitString(text, ",");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), 127u);
}

TEST(SupUtilsSplit, ToIntReadsNonNumbersAsZero) {
    // The unreadable piece keeps its place as 0, so the numbers after it do not shift.
    EXPECT_EQ(SupUtils::SplitStringToInt("{4,x,6}", ","), (std::vector<int>{4, 0, 6}));
    EXPECT_EQ(SupUtils::SplitStringToInt("{10, 20,-3}", ","), (std::vector<int>{10, 20, -3}));
    EXPECT_TRUE(SupUtils::SplitStringToInt("4,6", ",").empty());
}

class AutoLayout : public ::testing::Test {
protected:
    void TearDown() override {
        perch::Stage::current().setDesignResolution({640, 960});
        GAME_SCALE_X = GAME_SCALE_Y = 1.0f;
    }
    // Sets the resolution and the scale factors together, as layout codes depend on both. The
    // factors are relative to 640 x 960: a 720 x 960 window gives 1.125 and 1.
    void window(float w, float h) {
        perch::Stage::current().setDesignResolution({w, h});
        GAME_SCALE_X = w / 640.0f;
        GAME_SCALE_Y = h / 960.0f;
    }
};

TEST_F(AutoLayout, Codes) {
    struct Case {
        float w, h;
        int code;
        perch::Vec2 expected;
    };
    // The node starts at (600, 100). Code 4 keeps the distance to the right edge: 720 - (640 -
    // 600) = 680. Code 1 does so for the top: 1280 - (960 - 100) = 420. Code 5 centres on both
    // axes, and 15 multiplies by the scale factors: 600 x 1.125 = 675. An unknown code such as 99
    // moves nothing.
    const Case cases[] = {
        {640, 960, 5, {320, 480}},  {720, 960, 4, {680, 100}},  {640, 1280, 1, {600, 420}},
        {720, 960, 2, {600, 100}},  {720, 960, 3, {600, 100}},  {720, 960, 6, {360, 100}},
        {640, 1280, 7, {600, 640}}, {640, 1280, 8, {320, 420}}, {720, 960, 9, {360, 100}},
        {720, 960, 10, {600, 480}}, {720, 960, 11, {680, 480}}, {720, 1280, 15, {675, 133.333f}},
        {720, 960, 99, {600, 100}},
    };
    for (const auto& c : cases) {
        window(c.w, c.h);
        auto node = perch::Node::create();
        node->setPosition(600, 100);
        GTools::getInstance()->autoLayoutNode(node.get(), c.code, 0);
        EXPECT_NEAR(node->getPositionX(), c.expected.x, 1e-3) << "code " << c.code;
        EXPECT_NEAR(node->getPositionY(), c.expected.y, 1e-3) << "code " << c.code;
    }
}

TEST_F(AutoLayout, ScaleAndSizeCodesAndListEnd) {
    window(960, 960);  // scale 1.5 x 1
    auto node = perch::Node::create();
    node->setContentSize({10, 20});
    node->setPosition(100, 100);
    // The x factor enters the scale twice, 1.5 x 1.5 = 2.25, and the width once, 10 x 1.5 = 15.
    // The y factor is 1, so the height stays. Had the 5 after the 0 been applied, the node would
    // sit at (480, 480).
    GTools::getInstance()->autoLayoutNode(node.get(), 12, 16, 13, 0, 5);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.25f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getContentSize(), perch::Size(15, 20));
    EXPECT_EQ(node->getPosition(), perch::Vec2(100, 100)) << "codes after 0 are not applied";
    // A -1 ends the list just as 0 does, so the 5 behind it has no effect.
    GTools::getInstance()->autoLayoutNode(node.get(), 14, -1, 5);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getPosition(), perch::Vec2(100, 100));
}

TEST(GToolsWorld, PointAndRectGoThroughTheParent) {
    auto parent = perch::Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    auto child = perch::Node::create();
    child->setPosition(10, 10);
    child->setContentSize({30, 40});
    parent->addChild(child);
    // The parent's scale applies before its position: 10 x 2 + 100 = 120 and 10 x 2 + 50 = 70.
    EXPECT_EQ(GTools::getInstance()->toWorldPoint(child.get()), perch::Vec2(120, 70));
    const perch::Rect r = GTools::getInstance()->toWorldRect(child.get());
    EXPECT_EQ(r.origin, perch::Vec2(120, 70));
    EXPECT_EQ(r.size, perch::Size(30, 40)) << "the size is not converted";
    EXPECT_EQ(GTools::getInstance()->toWorldPoint(parent.get()), perch::Vec2(100, 50));
}

namespace {
// Counts its constructions, so a second instance would show as made == 2.
struct Counted : sup::Singleton<Counted> {
    static inline int made = 0;
    Counted() { ++made; }
};
}  // namespace

TEST(Singletons, CreatedOnFirstUseAndShared) {
    // Nothing made it before this test's first run; a repeated run finds it made.
    EXPECT_LE(Counted::made, 1);
    Counted* a = Counted::getInstance();
    EXPECT_EQ(Counted::made, 1);
    EXPECT_EQ(Counted::getInstance(), a);
    EXPECT_EQ(Counted::made, 1);
}

#include "engine/ui/Panel.h"

namespace {

// Stores the fractions only. Size and position in points stay unset until one of the refresh calls
// works them out.
std::shared_ptr<perch::Panel> panel(const std::string& name, perch::Vec2 posPct,
                                    perch::Vec2 sizePct) {
    auto p = perch::Panel::create();
    p->setName(name);
    p->setPositionPercent(posPct);
    p->setSizePercent(sizePct);
    return p;
}

}  // namespace

TEST(GToolsWidgets, LookupIsDepthFirstAndNullSafe) {
    auto root = panel("Panel_Root", {}, {});
    auto a = panel("A", {}, {});
    auto deep = panel("Target", {}, {});
    a->addChild(deep);
    // Added before the second "Target", so the search goes down into A first and finds the nested
    // one. A search level by level would return the direct child instead.
    root->addChild(a);
    root->addChild(panel("Target", {}, {}));
    GTools* g = GTools::getInstance();
    EXPECT_EQ(g->getWidget(root.get(), "Target"), deep.get()) << "the first match depth first";
    EXPECT_EQ(g->getWidget(root.get(), "Panel_Root"), root.get());
    EXPECT_EQ(g->getWidget(root.get(), "Missing"), nullptr);
    EXPECT_EQ(g->getWidget(nullptr, "Target"), nullptr);
    g->setWidgetEnabled(root.get(), "Target", false);
    EXPECT_FALSE(deep->isVisible());
    // These calls have nothing to act on, a null root or a name that is not found; the test passes
    // if they simply return.
    g->setWidgetEnabled(nullptr, "Target", true);
    g->setWidgetEnabled(root.get(), "Missing", true);
    g->refreshPositionByScreen(root.get(), "Missing", true);
    g->refreshPositionByParent(nullptr, "Target", true);
}

TEST(GToolsWidgets, PercentPlacementByScreenThenByParent) {
    perch::Stage::current().setDesignResolution({720, 1280});
    auto root = panel("Panel_Root", {0, 0}, {1, 1});
    auto content = panel("Panel_Content", {0.5f, 0.5f}, {0.5f, 0.25f});
    auto logo = panel("Panel_Logo", {0.25f, 0.8f}, {0.1f, 0.1f});
    content->addChild(logo);
    root->addChild(content);
    GTools* g = GTools::getInstance();
    // The content comes first because the logo's place and size are taken from it: 0.5 x 720 = 360
    // wide and 0.25 x 1280 = 320 high.
    g->refreshPositionByScreen(root.get(), "Panel_Content", true);
    EXPECT_EQ(content->getContentSize(), perch::Size(360, 320));
    EXPECT_EQ(content->getPosition(), perch::Vec2(360, 640));
    content->setScale(2.0f);
    g->refreshPositionByParent(content.get(), "Panel_Logo", false);
    // The parent's scale counts for the position, giving (180, 512), but not for the size, which
    // below is 0.1 x 360 = 36 by 0.1 x 320 = 32.
    EXPECT_EQ(logo->getPosition(), perch::Vec2(0.25f * 360 * 2, 0.8f * 320 * 2));
    EXPECT_EQ(logo->getContentSize(), perch::Size(0, 0)) << "not resized";
    g->refreshPositionByParent(content.get(), "Panel_Logo", true);
    EXPECT_EQ(logo->getContentSize(), perch::Size(36, 32));
    perch::Stage::current().setDesignResolution({640, 960});
}
