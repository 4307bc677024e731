/*
 * Exercises the UI widgets end to end on a running stage: placement, touch handling, looks,
 * cloning and scrolling lists. A typical test builds a small tree, adds it to the scene, sends
 * touches and then checks the recorded events, the displayed state or the quads a recording
 * renderer collected. Touches sent through touch and tap are handled at once, while those from
 * drag and queueTouch wait for a frame to run, which matters wherever scrolling speed is involved.
 * Screen coordinates grow upwards, so a list's first row has the highest y. Many tests run a table
 * of cases over one scene and must undo or reset what a case did before the next one starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"

using namespace perch;
using widget_testing::RecordingRenderer;
using WidgetTest = widget_testing::UiFixture;

namespace {

// The position given is that of the panel's lower left corner, and the touch points in the tests
// below are worked out on that basis: size 100 x 100 at (20, 20) covers 20..120 both ways.
std::shared_ptr<Panel> makePanel(const std::string& name, Size size, Vec2 pos) {
    auto p = Panel::create();
    p->setName(name);
    p->setContentSize(size);
    p->setPosition(pos);
    return p;
}

// Every touch-phase event and click a widget receives, as text.
struct Recorder {
    // In order of arrival. One recorder may be attached to several widgets, so the entries start
    // with the widget's name and also show the order between widgets.
    std::vector<std::string> events;
    // Both listeners capture this, so the recorder must stay where it is and outlive any touch
    // delivered to the widget.
    void attach(Widget& w) {
        w.addTouchEventListener([this](Widget* s, TouchEventType t) {
            // Indexed by the value of TouchEventType, so the order here has to match the order of
            // its enumerators.
            static const char* names[] = {"began", "moved", "ended", "canceled"};
            events.push_back(s->getName() + ":" + names[static_cast<int>(t)]);
        });
        // Clicks go into the same list as the touch phases, which lets a test check that the click
        // comes after "ended".
        w.addClickEventListener([this](Widget* s) { events.push_back(s->getName() + ":click"); });
    }
};

}  // namespace

// --- placement -------------------------------------------------------------------------------

TEST_F(WidgetTest, PercentPlacementFollowsTheParent) {
    // Three levels deep on purpose: the grandchild's place depends on the child's size, which
    // itself is a percentage, so sizes have to be settled from the parent downwards.
    auto parent = makePanel("parent", {400, 200}, {0, 0});
    auto child = Panel::create();
    child->setPositionPercent({0.25f, 0.5f});
    child->setPositionType(Widget::PositionType::Percent);
    child->setSizePercent({0.5f, 0.25f});
    child->setSizeType(Widget::SizeType::Percent);
    auto grandChild = Panel::create();
    grandChild->setPositionPercent({1.0f, 1.0f});
    grandChild->setPositionType(Widget::PositionType::Percent);
    child->addChild(grandChild);
    parent->addChild(child);

    // Placed when the tree enters the scene.
    scene->addChild(parent);
    // 0.25 * 400 = 100 and 0.5 * 200 = 100 for the position, 0.5 * 400 = 200 and 0.25 * 200 = 50
    // for the size. The grandchild at 100% then sits at the child's far corner, (200, 50).
    EXPECT_EQ(child->getPosition(), Vec2(100, 100));
    EXPECT_EQ(child->getContentSize(), Size(200, 50));
    EXPECT_EQ(grandChild->getPosition(), Vec2(200, 50));

    // And again whenever the parent is resized.
    parent->setContentSize({800, 400});
    // The parent doubled, so the values double at both levels without a call to refreshLayout:
    // 0.25 * 800 = 200, 0.5 * 800 = 400, and the grandchild moves to (400, 100).
    EXPECT_EQ(child->getPosition(), Vec2(200, 200));
    EXPECT_EQ(child->getContentSize(), Size(400, 100));
    EXPECT_EQ(grandChild->getPosition(), Vec2(400, 100));

    // Explicit values win from then on; the percentages stay readable.
    child->setPosition(Vec2(5, 6));
    // Setting a plain position or size switches the matching type back to Absolute. That is why
    // the resize to 100 x 100 further down no longer moves the child, which would otherwise land
    // on (25, 50).
    child->setContentSize({10, 10});
    EXPECT_EQ(child->getPositionType(), Widget::PositionType::Absolute);
    EXPECT_EQ(child->getSizeType(), Widget::SizeType::Absolute);
    parent->setContentSize({100, 100});
    EXPECT_EQ(child->getPosition(), Vec2(5, 6));
    EXPECT_EQ(child->getContentSize(), Size(10, 10));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.25f, 0.5f));
    EXPECT_EQ(child->getSizePercent(), Vec2(0.5f, 0.25f));
}

TEST_F(WidgetTest, PercentPlacementTable) {
    // Percentages are fractions of the parent's size, 1 being the whole of it. The expected values
    // are plain products, such as 720 * 0.1 = 72 and 1280 * 0.5 = 640 in the third case.
    struct Case {
        Size parent;
        Vec2 posPercent;
        Vec2 sizePercent;
        Vec2 anchor;
        Vec2 wantPos;
        Size wantSize;
    };
    const Case cases[] = {
        {{640, 960}, {0.5f, 0.5f}, {1, 1}, {0.5f, 0.5f}, {320, 480}, {640, 960}},
        {{640, 960}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{720, 1280}, {1, 1}, {0.1f, 0.5f}, {1, 1}, {720, 1280}, {72, 640}},
        {{0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto parent = makePanel("p", c.parent, {0, 0});
        auto w = Widget::create();
        // The position is that of the anchor point, so the anchor must not shift the expected
        // result: centred at 50% of 640 still reads 320.
        w->setAnchorPoint(c.anchor);
        w->setPositionPercent(c.posPercent);
        w->setSizePercent(c.sizePercent);
        w->setPositionType(Widget::PositionType::Percent);
        w->setSizeType(Widget::SizeType::Percent);
        parent->addChild(w);
        // Off the stage, refreshLayout places the tree.
        parent->refreshLayout();
        // The parent of size 0 x 0 belongs in the table because its child must come out at exactly
        // zero as well.
        EXPECT_EQ(w->getPosition(), c.wantPos) << c.parent.width << "x" << c.parent.height;
        EXPECT_EQ(w->getContentSize(), c.wantSize) << c.parent.width << "x" << c.parent.height;
    }
}

TEST_F(WidgetTest, AnImageIgnoresTheLayoutSizeUntilToldOtherwise) {
    auto img = ImageView::create("imgs/icon.png");
    ASSERT_NE(img, nullptr);
    // A new image view takes the size of its picture, here 10 x 8.
    EXPECT_EQ(img->getContentSize(), Size(10, 8));
    // The size asked for is not lost while it is ignored: it is kept as the custom size and comes
    // into force once the flag is turned off, with no second call to setContentSize.
    img->setContentSize({30, 30});
    EXPECT_EQ(img->getContentSize(), Size(10, 8));
    EXPECT_EQ(img->getCustomSize(), Size(30, 30));
    img->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(img->getContentSize(), Size(30, 30));
    img->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(img->getContentSize(), Size(10, 8));
    // A failed load keeps the image it had.
    EXPECT_FALSE(img->loadTexture("imgs/none.png"));
    EXPECT_EQ(img->getTexturePath(), "imgs/icon.png");
    // Creating is stricter than reloading: with no earlier image to fall back on, a missing file
    // gives a null pointer, which callers must check for.
    EXPECT_EQ(ImageView::create("imgs/none.png"), nullptr);
}

// --- touches ---------------------------------------------------------------------------------

TEST_F(WidgetTest, ClickNeedsAReleaseInside) {
    auto b = Button::create("imgs/button_normal.png");
    ASSERT_NE(b, nullptr);
    b->setName("b");
    b->setPosition(Vec2(100, 100));  // 40 x 20, centred: 80..120 x 90..110
    scene->addChild(b);
    Recorder rec;
    rec.attach(*b);

    // Began and Ended at the same point with no move between, so no "moved" is reported, and the
    // click follows "ended".
    tap({100, 100});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"b:began", "b:ended", "b:click"}));

    // Out and back in: the pressed look follows the finger and the release still clicks.
    rec.events.clear();
    // Both (85, 95) and (110, 105) lie inside 80..120 x 90..110, while (200, 200) does not. What
    // counts for the click is where the finger is lifted, not whether it ever left.
    touch(TouchPhase::Began, {85, 95});
    EXPECT_TRUE(b->isHighlighted());
    touch(TouchPhase::Moved, {200, 200});
    EXPECT_FALSE(b->isHighlighted());
    touch(TouchPhase::Moved, {110, 105});
    EXPECT_TRUE(b->isHighlighted());
    touch(TouchPhase::Ended, {110, 105});
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(rec.events.back(), "b:click");

    // Released outside: Canceled and no click.
    rec.events.clear();
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {300, 100});
    touch(TouchPhase::Ended, {300, 100});
    // A release outside is reported as "canceled" in place of "ended", so a listener gets one or
    // the other at the end of a press.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"b:began", "b:moved", "b:canceled"}));

    // A system cancel.
    rec.events.clear();
    // Cancelled arrives over the button itself, which shows that the phase alone, and not the
    // position, rules out the click. The pressed look has to go as well.
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Cancelled, {100, 100});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"b:began", "b:canceled"}));
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(WidgetTest, WidgetsThatCannotBeTouched) {
    // The change is applied once the button is in the scene, so being reachable is judged at the
    // time of the touch and not when the button was added.
    struct Case {
        const char* what;
        std::function<void(Button&)> change;
    };
    const Case cases[] = {
        {"touch disabled", [](Button& b) { b.setTouchEnabled(false); }},
        {"disabled", [](Button& b) { b.setEnabled(false); }},
        {"hidden", [](Button& b) { b.setVisible(false); }},
        {"parent hidden", [](Button& b) { b.getParent()->setVisible(false); }},
        {"squashed to scale 0", [](Button& b) { b.setScale(0); }},
        {"moved away", [](Button& b) { b.setPosition(Vec2(500, 500)); }},
    };
    for (const Case& c : cases) {
        // A fresh holder for each case keeps a change made to the parent, such as hiding it, from
        // leaking into the next one.
        auto holder = Widget::create();
        auto b = Button::create("imgs/button_normal.png");
        b->setPosition(Vec2(100, 100));
        holder->addChild(b);
        scene->addChild(holder);
        int clicks = 0;
        b->addClickEventListener([&](Widget*) { ++clicks; });
        c.change(*b);
        tap({100, 100});
        EXPECT_EQ(clicks, 0) << c.what;
        // Taken out before the next case, whose button sits at the same place, and before the
        // counter captured by reference goes out of scope.
        holder->removeFromParent();
    }
}

// Widgets that were never touch-enabled stay out of touch dispatch; turned on while in the
// scene, or before entering it, a widget takes touches in its place in the drawing order.
TEST_F(WidgetTest, TouchTurnedOnLaterTakesTouchesInDrawingOrder) {
    // The button has z order 1 and the cover 0 or 2, so the z order alone decides which of them is
    // on top, whichever way the cover came to be touchable.
    struct Case {
        const char* what;
        bool beforeEntering;
        bool overOnTop;  // the later widget lies over the button
    };
    const Case cases[] = {
        {"on while running", false, false},
        {"on before entering", true, false},
        {"on while running, over the button", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = Button::create("imgs/button_normal.png");
        b->setPosition(Vec2(100, 100));
        auto cover = Widget::create();
        cover->setContentSize({400, 400});
        int clicks = 0;
        int coverClicks = 0;
        b->addClickEventListener([&](Widget*) { ++clicks; });
        cover->addClickEventListener([&](Widget*) { ++coverClicks; });
        scene->addChild(b, 1);
        if (c.beforeEntering) {
            cover->setTouchEnabled(true);
        }
        scene->addChild(cover, c.overOnTop ? 2 : 0);
        // The cover takes touches during this first tap only in the "before entering" case. In the
        // last case it already lies over the button, yet the tap has to reach the button through
        // it.
        tap({100, 100});
        if (!c.beforeEntering) {
            cover->setTouchEnabled(true);
        }
        tap({100, 100});
        // On top, the cover takes the second tap and the button stays at one click. Beneath, the
        // button gets both taps and swallows them, so the cover hears nothing.
        if (c.overOnTop) {
            EXPECT_EQ(clicks, 1);  // before the cover took touches
            EXPECT_EQ(coverClicks, 1);
        } else {
            EXPECT_EQ(clicks, 2);
            EXPECT_EQ(coverClicks, 0);
        }
        // Shows that the cover really is touchable in the cases where it lay beneath the button
        // and had counted nothing so far.
        tap({300, 300});  // on the cover alone
        EXPECT_EQ(coverClicks, c.overOnTop ? 2 : 1);
        b->removeFromParent();
        cover->removeFromParent();
    }
}

TEST_F(WidgetTest, TouchTurnedOffDuringThePressIsNoClick) {
    auto b = Button::create("imgs/button_normal.png");
    b->setPosition(Vec2(100, 100));
    scene->addChild(b);
    int clicks = 0;
    b->addClickEventListener([&](Widget*) { ++clicks; });
    touch(TouchPhase::Began, {100, 100});
    // The press began on a touchable button, so this checks that the flag also ends a press
    // already under way instead of only blocking new ones.
    b->setTouchEnabled(false);
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(clicks, 0);
    // No trace of the broken press may remain: the next full tap counts as exactly one click.
    b->setTouchEnabled(true);
    tap({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, HitTestFollowsRotationAndParents) {
    auto parent = makePanel("parent", {100, 100}, {200, 200});
    // The parent scales about its lower left corner at (200, 200), so a local point (x, y) lands
    // at (200 + 2x, 200 + 2y).
    parent->setScale(2);
    auto child = makePanel("child", {10, 40}, {50, 50});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setRotation(90);  // 40 wide and 10 tall on screen, then doubled by the parent
    parent->addChild(child);
    scene->addChild(parent);
    // Child centre in the world: 200 + 2 * 50 = 300.
    EXPECT_TRUE(child->hitTest({300, 300}));
    // The rotated and doubled child covers 80 x 20 around (300, 300), that is 260..340 x 290..310.
    // With the rotation left out it would be 20 x 80, and both this point and (300, 315) would
    // give the opposite answer.
    EXPECT_TRUE(child->hitTest({338, 300}));
    EXPECT_FALSE(child->hitTest({300, 315}));
    EXPECT_FALSE(child->hitTest({342, 300}));
}

TEST_F(WidgetTest, SwallowingDecidesWhetherTheWidgetBelowHearsTheTouch) {
    struct Case {
        const char* what;
        bool topTouchable;
        bool topSwallows;
        int wantTop;
        int wantBottom;
    };
    // The last row pairs the swallow flag with a widget that is not touchable: the flag must then
    // have no effect.
    const Case cases[] = {
        {"swallowing top", true, true, 1, 0},
        {"top lets it through", true, false, 1, 1},
        {"untouchable top is transparent", false, true, 0, 1},
    };
    for (const Case& c : cases) {
        auto bottom = makePanel("bottom", {100, 100}, {0, 0});
        auto top = makePanel("top", {100, 100}, {20, 20});
        bottom->setTouchEnabled(true);
        top->setTouchEnabled(c.topTouchable);
        top->setSwallowTouches(c.topSwallows);
        scene->addChild(bottom);
        scene->addChild(top);  // drawn later, so offered the touch first
        int topClicks = 0, bottomClicks = 0;
        top->addClickEventListener([&](Widget*) { ++topClicks; });
        bottom->addClickEventListener([&](Widget*) { ++bottomClicks; });
        // The panels overlap in 20..100 both ways, so (50, 50) lies on both, while (10, 10)
        // further down lies on the bottom one alone.
        tap({50, 50});
        EXPECT_EQ(topClicks, c.wantTop) << c.what;
        EXPECT_EQ(bottomClicks, c.wantBottom) << c.what;
        // Outside the top one, the bottom one hears it whatever the top does.
        tap({10, 10});
        // The counters are not reset between the two taps, hence one more than the first tap gave.
        EXPECT_EQ(bottomClicks, c.wantBottom + 1) << c.what;
        bottom->removeFromParent();
        top->removeFromParent();
    }
}

TEST_F(WidgetTest, AClickHandlerMayRemoveItsWidget) {
    auto b = Button::create("imgs/button_normal.png");
    b->setPosition(Vec2(100, 100));
    scene->addChild(b);
    // Watches the button's lifetime without prolonging it.
    std::weak_ptr<Button> weak = b;
    int clicks = 0;
    b->addClickEventListener([&](Widget* w) {
        ++clicks;
        // This drops the last owner while the button is still in the middle of delivering its
        // click, so the dispatch has to keep the widget alive until the handler returns.
        w->removeFromParent();
    });
    // From here on the scene alone keeps the button alive.
    b.reset();
    tap({100, 100});
    EXPECT_EQ(clicks, 1);
    // Whatever kept it alive during the dispatch must have let go by the time tap returns; a
    // reference left behind would show up here.
    EXPECT_TRUE(weak.expired());
    tap({100, 100});
    EXPECT_EQ(clicks, 1);
}

// --- looks -----------------------------------------------------------------------------------

TEST_F(WidgetTest, GreyTintCascadesToADisabledButtonsChildren) {
    RecordingRenderer rec;
    // The stage is handed a pointer to a local object; TearDown clears it again before the base
    // fixture shuts the stage down.
    stage().setRenderer(&rec);
    auto b = Button::create("imgs/button_normal.png");
    b->setTitleText("Go");
    auto caption = Text::create("Claim", "fonts/none.ttf", 20);
    auto icon = ImageView::create("imgs/icon.png");
    b->addChild(caption);
    icon->setColor({200, 255, 100});
    // The icon hangs below the caption and not directly below the button, so the tint has to
    // travel down two levels to reach it.
    caption->addChild(icon);
    scene->addChild(b);

    // What a screen does to a button that cannot be used now.
    b->setEnabled(false);
    b->setColor(Color3B::gray());
    ASSERT_NE(b->getTitleLabel(), nullptr);
    EXPECT_EQ(b->getTitleLabel()->getDisplayedColor(), Color3B::gray());
    EXPECT_EQ(caption->getDisplayedColor(), Color3B::gray());
    // The tint multiplies the icon's own colour by 166/255 per channel: 200 gives 130, 255 gives
    // 166 and 100 gives 65.
    EXPECT_EQ(icon->getDisplayedColor(), (Color3B{130, 166, 65}));
    // Drawn grey once, not greyed again for being disabled.
    stage().draw();
    ASSERT_FALSE(rec.quads.empty());
    // A second greying would bring 166 down to about 108. Disabling a button therefore adds no
    // tint of its own; the caller sets it.
    EXPECT_EQ(rec.quads[0].v[0].color, (Color4B{166, 166, 166, 255}));
    // The button is centred on (0, 0), so this point is inside it and only the disabled state
    // makes the test fail.
    EXPECT_FALSE(b->hitTest({0, 0}));

    // Enabling does not undo the tint, so the colour is put back in a call of its own, and the
    // children follow.
    b->setEnabled(true);
    b->setColor(Color3B::white());
    EXPECT_EQ(b->getTitleLabel()->getDisplayedColor(), Color3B::white());
    EXPECT_EQ(caption->getDisplayedColor(), Color3B::white());
}

TEST_F(WidgetTest, ButtonLooks) {
    RecordingRenderer rec;
    stage().setRenderer(&rec);
    auto plain = Button::create("imgs/button_normal.png");
    auto full = Button::create("imgs/button_normal.png", "imgs/button_pressed.png",
                               "imgs/button_disabled.png");
    ASSERT_NE(full, nullptr);
    plain->setPosition(Vec2(100, 100));
    full->setPosition(Vec2(300, 100));
    scene->addChild(plain);
    scene->addChild(full);
    // Textures are compared by address, which works because the cache hands out the same object
    // the buttons draw with.
    auto& cache = TextureCache::instance();
    const Texture* normal = cache.get("imgs/button_normal.png").get();
    const Texture* pressed = cache.get("imgs/button_pressed.png").get();
    const Texture* disabled = cache.get("imgs/button_disabled.png").get();

    // Finds a button's quad by its centre, the midpoint of the opposite corners 0 and 2. The
    // centre holds still when a pressed button shrinks, so the lookup works in both states. The
    // result points into rec.quads, which the next draw empties, so it has to be looked up again
    // after drawing.
    auto quadOf = [&](float x) -> const RecordingRenderer::Quad* {
        for (const auto& q : rec.quads) {
            const float cx = (q.v[0].position.x + q.v[2].position.x) / 2;
            if (std::abs(cx - x) < 1) {
                return &q;
            }
        }
        return nullptr;
    };
    stage().draw();
    ASSERT_NE(quadOf(300), nullptr);
    EXPECT_EQ(quadOf(300)->texture, normal);
    // Corners 0 and 1 share a horizontal edge, so their distance is the width as drawn: 40 for the
    // unpressed image.
    EXPECT_FLOAT_EQ(quadOf(100)->v[1].position.x - quadOf(100)->v[0].position.x, 40);

    plain->setHighlighted(true);
    full->setHighlighted(true);
    stage().draw();
    EXPECT_EQ(quadOf(300)->texture, pressed);
    // No pressed image: the same image, a little smaller, about its centre.
    EXPECT_EQ(quadOf(100)->texture, normal);
    EXPECT_FLOAT_EQ(quadOf(100)->v[1].position.x - quadOf(100)->v[0].position.x,
                    40 * Button::kPressedScale);

    plain->setEnabled(false);
    full->setEnabled(false);
    // Disabling also drops the highlight, so the button does not come back looking pressed when it
    // is enabled again.
    EXPECT_FALSE(full->isHighlighted());
    stage().draw();
    EXPECT_EQ(quadOf(300)->texture, disabled);
    EXPECT_EQ(quadOf(300)->v[0].color, (Color4B{255, 255, 255, 255}));
    // Without a disabled image the look stays; the tint is the screen's to set.
    EXPECT_EQ(quadOf(100)->texture, normal);
    EXPECT_EQ(quadOf(100)->v[0].color, (Color4B{255, 255, 255, 255}));
}

TEST_F(WidgetTest, LoadingBarDrawsItsShareOfTheImage) {
    RecordingRenderer rec;
    stage().setRenderer(&rec);
    auto bar = LoadingBar::create("imgs/bar.png", 40);
    ASSERT_NE(bar, nullptr);
    // With the anchor in the corner and the bar at the origin, the x values in the table are
    // simply distances along the 50-wide image.
    bar->setAnchorPoint({0, 0});
    scene->addChild(bar);
    struct Case {
        float percent;
        LoadingBar::Direction dir;
        float wantPercent;
        float x0, x1, u0, u1;
    };
    // Left keeps the left part: 40% of 50 is 0..20, with u from 0 to 0.4. Right keeps the right
    // part, 30..50 with u from 0.6 to 1. Percentages outside 0..100 are clamped, and a NaN counts
    // as 0.
    const Case cases[] = {
        {40, LoadingBar::Direction::Left, 40, 0, 20, 0, 0.4f},
        {40, LoadingBar::Direction::Right, 40, 30, 50, 0.6f, 1},
        {150, LoadingBar::Direction::Left, 100, 0, 50, 0, 1},
        {-5, LoadingBar::Direction::Left, 0, 0, 0, 0, 0},
        {std::nanf(""), LoadingBar::Direction::Left, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        bar->setPercent(c.percent);
        bar->setDirection(c.dir);
        EXPECT_EQ(bar->getPercent(), c.wantPercent);
        stage().draw();
        // An empty bar draws nothing at all, not a quad of zero width. The list holds only the
        // latest frame, since beginFrame clears it.
        if (c.wantPercent == 0) {
            EXPECT_TRUE(rec.quads.empty());
            continue;
        }
        ASSERT_EQ(rec.quads.size(), 1u);
        const auto& q = rec.quads[0];
        EXPECT_FLOAT_EQ(q.v[0].position.x, c.x0) << c.percent;
        EXPECT_FLOAT_EQ(q.v[1].position.x, c.x1) << c.percent;
        // The texture coordinates are cut in step with the positions, so the picture is cropped
        // and not squeezed.
        EXPECT_FLOAT_EQ(q.v[0].uv.x, c.u0) << c.percent;
        EXPECT_FLOAT_EQ(q.v[1].uv.x, c.u1) << c.percent;
    }
}

// --- cloning ---------------------------------------------------------------------------------

TEST_F(WidgetTest, CloneCopiesTheTreeAndStaysIndependent) {
    auto root = makePanel("Panel_Barrier", {60, 60}, {10, 20});
    root->setTag(7);
    root->setBackgroundColorType(Panel::BackgroundType::Solid);
    // Channels that differ from one another, here and in the text colour below, make a mix-up
    // between them visible in the copy.
    root->setBackgroundColor({1, 2, 3});
    root->setBackgroundColorOpacity(99);
    root->setTouchEnabled(true);
    root->setSwallowTouches(false);
    root->setOpacity(200);
    root->setColor({250, 240, 230});
    root->setRotation(15);
    root->setScaleX(1.5f);
    root->setLocalZOrder(4);
    auto count = TextAtlas::create("1", "imgs/digits.png", 10, 16, '0');
    count->setName("Txt_Count");
    count->setPositionPercent({0.5f, 0.5f});
    count->setPositionType(Widget::PositionType::Percent);
    root->addChild(count, 2);
    auto text = Text::create("hello", "fonts/font.ttf", 22);
    text->setName("Txt_Name");
    text->setTextColor({9, 8, 7, 6});
    text->enableOutline({1, 1, 1, 255}, 2);
    // A fixed text area also stops the text from sizing itself to its string, which the copy is
    // checked for as well.
    text->setTextAreaSize({50, 20});
    root->addChild(text);
    auto bar = LoadingBar::create("imgs/bar.png", 30);
    bar->setName("LoadingBar_Energy");
    bar->setDirection(LoadingBar::Direction::Right);
    root->addChild(bar);
    auto btn = Button::create("imgs/button_normal.png", "imgs/button_pressed.png");
    btn->setName("Btn_Go");
    btn->setTitleText("Go");
    btn->setEnabled(false);
    root->addChild(btn);
    auto list = ListView::create();
    list->setName("ListView_Birds");
    list->setContentSize({50, 50});
    list->setItemsMargin(3);
    list->setDirection(ListView::Direction::Horizontal);
    list->setScrollBarEnabled(false);
    list->setPosition(Vec2(200, 0));
    for (int i = 0; i < 3; ++i) {
        auto item = makePanel("Panel_Item", {20, 20}, {0, 0});
        // Tags tell the otherwise equal items apart, so the order in the cloned list can be
        // checked.
        item->setTag(100 + i);
        item->addChild(ImageView::create("imgs/icon.png"));
        list->pushBackCustomItem(item);
    }
    root->addChild(list);
    int clicks = 0;
    root->addClickEventListener([&](Widget*) { ++clicks; });
    root->addChild(Node::create());  // not a widget: not cloned

    // clone is called through the root alone and has to rebuild the subtree; the cast shows that
    // the copy is a real Panel and not a plain widget.
    auto copy = std::dynamic_pointer_cast<Panel>(root->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "Panel_Barrier");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getPosition(), Vec2(10, 20));
    EXPECT_EQ(copy->getContentSize(), Size(60, 60));
    EXPECT_EQ(copy->getBackgroundColorType(), Panel::BackgroundType::Solid);
    EXPECT_EQ(copy->getBackgroundColor(), (Color3B{1, 2, 3}));
    EXPECT_EQ(copy->getBackgroundColorOpacity(), 99);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getOpacity(), 200);
    EXPECT_EQ(copy->getColor(), (Color3B{250, 240, 230}));
    EXPECT_EQ(copy->getRotation(), 15);
    EXPECT_EQ(copy->getScaleX(), 1.5f);
    EXPECT_EQ(copy->getLocalZOrder(), 4);
    // Six children were added, but the plain Node is left out, which leaves the count, text, bar,
    // button and list.
    EXPECT_EQ(copy->getChildrenCount(), 5u);

    auto* cCount = dynamic_cast<TextAtlas*>(copy->findByName("Txt_Count"));
    ASSERT_NE(cCount, nullptr);
    // The copy must hold a digit widget of its own. Sharing the original's would still satisfy the
    // value checks that follow.
    EXPECT_NE(cCount, count.get());
    EXPECT_EQ(cCount->getStripImage(), "imgs/digits.png");
    EXPECT_EQ(cCount->getItemWidth(), 10);
    EXPECT_EQ(cCount->getLocalZOrder(), 2);
    EXPECT_EQ(cCount->getPositionType(), Widget::PositionType::Percent);
    auto* cText = dynamic_cast<Text*>(copy->findByName("Txt_Name"));
    ASSERT_NE(cText, nullptr);
    EXPECT_EQ(cText->getString(), "hello");
    EXPECT_EQ(cText->getFontName(), "fonts/font.ttf");
    EXPECT_EQ(cText->getTextColor(), (Color4B{9, 8, 7, 6}));
    EXPECT_EQ(cText->getOutlineWidth(), 2);
    EXPECT_EQ(cText->getContentSize(), Size(50, 20));
    EXPECT_FALSE(cText->isIgnoreContentAdaptWithSize());
    auto* cBar = dynamic_cast<LoadingBar*>(copy->findByName("LoadingBar_Energy"));
    ASSERT_NE(cBar, nullptr);
    EXPECT_EQ(cBar->getPercent(), 30);
    EXPECT_EQ(cBar->getDirection(), LoadingBar::Direction::Right);
    auto* cBtn = dynamic_cast<Button*>(copy->findByName("Btn_Go"));
    ASSERT_NE(cBtn, nullptr);
    EXPECT_EQ(cBtn->getTitleText(), "Go");
    EXPECT_EQ(cBtn->getPressedImage(), "imgs/button_pressed.png");
    EXPECT_FALSE(cBtn->isEnabled());
    auto* cList = dynamic_cast<ListView*>(copy->findByName("ListView_Birds"));
    ASSERT_NE(cList, nullptr);
    EXPECT_EQ(cList->getItemsMargin(), 3);
    EXPECT_EQ(cList->getDirection(), ListView::Direction::Horizontal);
    EXPECT_FALSE(cList->isScrollBarEnabled());
    ASSERT_EQ(cList->getItems().size(), 3u);
    EXPECT_EQ(cList->getItem(2)->getTag(), 102);
    // Direction, margin and gravity show together here: two items of 20 plus two margins of 3 give
    // x = 46, and centring 20 in a height of 50 gives y = 15.
    EXPECT_EQ(cList->getItem(2)->getPosition(), Vec2(46, 15));
    // The picture inside the item came along, so cloning goes through the list's items and into
    // their children.
    EXPECT_EQ(cList->getItem(2)->getChildrenCount(), 1u);

    // Changing the copy leaves the original alone.
    cCount->setString("5");
    cText->setString("bye");
    copy->setPosition(Vec2(0, 0));
    copy->setVisible(false);
    // Emptying the copied list would empty the original too if the items were shared.
    cList->removeAllItems();
    cBtn->setTitleText("Stop");
    EXPECT_EQ(count->getString(), "1");
    EXPECT_EQ(text->getString(), "hello");
    EXPECT_EQ(root->getPosition(), Vec2(10, 20));
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(btn->getTitleText(), "Go");

    // Listeners stay with the original.
    copy->setVisible(true);
    copy->setPosition(Vec2(300, 300));
    // With the rotation gone the copy covers 300..390 x 300..360, its width stretched by the scale
    // of 1.5, and the tap at (310, 310) lands on it.
    copy->setRotation(0);
    scene->addChild(copy);
    tap({310, 310});
    EXPECT_EQ(clicks, 0);
    // The original enters the scene only now, so the earlier tap had only the copy to land on and
    // the zero clicks are down to the missing listener. This tap then proves that the listener
    // itself works.
    scene->addChild(root);
    root->setRotation(0);
    tap({20, 30});
    EXPECT_EQ(clicks, 1);
}

// --- lists -----------------------------------------------------------------------------------

class ListViewTest : public widget_testing::UiFixture {
protected:
    // A 100 x 100 list at (100, 100) with five touchable 100 x 40 rows: content 200 tall.
    void SetUp() override {
        // The base has to run first, since it provides the scene used at the end of this method
        // and starts capturing the log before the list is built.
        UiFixture::SetUp();
        list = ListView::create();
        list->setContentSize({100, 100});
        list->setPosition(Vec2(100, 100));
        // Five rows of 40 make 200, twice the height of the list, so the scroll offset runs from 0
        // to 100. At offset s, row i covers 160 - 40i + s upwards on screen, 40 tall.
        for (int i = 0; i < 5; ++i) {
            auto row = makePanel("row" + std::to_string(i), {100, 40}, {0, 0});
            row->setTouchEnabled(true);
            rec.attach(*row);
            list->pushBackCustomItem(row);
        }
        scene->addChild(list);
    }
    std::shared_ptr<ListView> list;
    // Shared by the five rows, and empty at the start of a test because the framework builds a new
    // fixture object for each one.
    Recorder rec;
};

TEST_F(ListViewTest, ItemsRunFromTheTop) {
    EXPECT_EQ(list->getMaxScrollOffset(), 100);
    // Positions are counted from the bottom of the content: row i sits at 200 - 40 * (i + 1),
    // which gives 160 for the first row and 0 for the last.
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(0, 160));
    EXPECT_EQ(list->getItem(4)->getPosition(), Vec2(0, 0));
    // The inner container shows the top rows first.
    EXPECT_EQ(list->getInnerContainer()->getPosition(), Vec2(0, -100));
}

TEST_F(ListViewTest, ATapClicksTheItem) {
    tap({150, 180});  // row 0 spans y 160..200 on screen
    EXPECT_EQ(rec.events, (std::vector<std::string>{"row0:began", "row0:ended", "row0:click"}));
    // A small wobble is still a tap.
    rec.events.clear();
    // Starts on row 1, which covers 120..160. The finger climbs one point less than the threshold,
    // so the list never takes the touch over and the row still gets its click.
    drag({150, 130}, {153, 130 + ListView::kDragThreshold - 1}, 3);
    EXPECT_EQ(rec.events.back(), "row1:click");
    EXPECT_EQ(list->getScrollOffset(), 0);
}

TEST_F(ListViewTest, RowsScrolledOutOfViewCannotBeTouched) {
    // Row 3 lies below the list (y 60..100 on screen) until scrolled into view.
    tap({150, 80});
    // The point is under the list's lower edge at y 100. The content reaches further down than
    // that, but a row can only be touched within the list's own bounds.
    EXPECT_TRUE(rec.events.empty());
    // Scrolling to the end lifts row 4 from 0..40 to 100..140 on screen, so the tap at 110 finds
    // it.
    list->jumpToOffset(100);
    tap({150, 110});
    EXPECT_EQ(rec.events.back(), "row4:click");
}

TEST_F(ListViewTest, ADragScrollsAndDoesNotClick) {
    // Six moves of 10 points each, starting on row 2 (80..120). The finger stays down at the end
    // so that the drag can be checked while it is still held.
    drag({150, 115}, {150, 175}, 6, false);
    EXPECT_TRUE(list->isDragging());
    // The row saw the touch begin and wobble, then lost it to the list.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"row2:began", "row2:moved", "row2:canceled"}));
    // The finger travels 60 points, but part of that may go into crossing the threshold before the
    // list takes over, hence a range and not an exact value.
    const float held = list->getScrollOffset();
    EXPECT_GE(held, 60 - 3 * ListView::kDragThreshold);
    EXPECT_LE(held, 60);
    // Resting before lifting throws nothing.
    frames(20);
    stage().events().queueTouch(TouchPhase::Ended, 1, {150, 175});
    frames(1);
    EXPECT_FALSE(list->isDragging());
    advance(1.0);
    // The finger rested for 20 frames before lifting, so no speed was left to carry the content
    // on, and the offset stays exactly where it was held.
    EXPECT_EQ(list->getScrollOffset(), held);
    // After losing the touch the row hears nothing more, so the release adds neither an "ended"
    // nor a click.
    EXPECT_EQ(rec.events.size(), 3u);
}

TEST_F(ListViewTest, AFlickGlidesOnAndSettles) {
    drag({150, 110}, {150, 170}, 3);  // 60 points in three frames: a quick flick
    const float atRelease = list->getScrollOffset();
    // Looks at the list while it is still gliding: further on than at the release and not yet at
    // rest.
    frames(5);
    EXPECT_GT(list->getScrollOffset(), atRelease);
    EXPECT_TRUE(list->isScrolling());
    advance(5.0);
    EXPECT_FALSE(list->isScrolling());
    // Wherever the glide ends, it has to come to rest inside the valid range, even if it ran into
    // an end on the way.
    EXPECT_GE(list->getScrollOffset(), 0);
    EXPECT_LE(list->getScrollOffset(), list->getMaxScrollOffset());
    // Nothing was clicked on the way.
    for (const auto& e : rec.events) {
        EXPECT_EQ(e.find("click"), std::string::npos) << e;
    }
}

TEST_F(ListViewTest, ContentPulledPastAnEndSpringsBack) {
    struct Case {
        const char* what;
        float startOffset;
        Vec2 from, to;
        float want;
    };
    const Case cases[] = {
        {"pulled down past the top", 0, {150, 180}, {150, 110}, 0},
        {"pushed up past the bottom", 100, {150, 110}, {150, 190}, 100},
    };
    for (const Case& c : cases) {
        // The cases share one list, so each sets its own starting end of the range.
        list->jumpToOffset(c.startOffset);
        drag(c.from, c.to, 10, false);
        frames(10);  // held still: no throw
        const float pulled = list->getScrollOffset();
        // Checks that the pull really went past an end; without it a list that stops dead at its
        // limits would pass the rest.
        EXPECT_TRUE(pulled < 0 || pulled > 100) << c.what << " " << pulled;
        // Past an end the finger moves the content only half as far.
        EXPECT_LT(std::abs(pulled - c.startOffset), 70 - ListView::kDragThreshold) << c.what;
        // The release is queued at the point where the finger rests, so what moves the content
        // afterwards is the spring and not a throw.
        stage().events().queueTouch(TouchPhase::Ended, 1, c.to);
        frames(1);
        advance(2.0);
        EXPECT_FLOAT_EQ(list->getScrollOffset(), c.want) << c.what;
        EXPECT_FALSE(list->isScrolling()) << c.what;
    }
}

TEST_F(ListViewTest, ATapOnMovingContentStopsItWithoutClicking) {
    drag({150, 110}, {150, 170}, 3);
    frames(2);
    ASSERT_TRUE(list->isScrolling());
    // Drops what the flick itself recorded, so the later check sees only the second touch.
    rec.events.clear();
    stage().events().queueTouch(TouchPhase::Began, 1, {150, 150});
    frames(1);
    // Taken after the frame that handles the press: the content has to stop on contact, before the
    // finger is lifted.
    const float stopped = list->getScrollOffset();
    stage().events().queueTouch(TouchPhase::Ended, 1, {150, 150});
    frames(1);
    advance(1.0);
    // Not even "began" reaches the row under the finger, because the list keeps for itself a touch
    // that only stops the motion.
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(list->getScrollOffset(), stopped);
}

TEST_F(ListViewTest, DraggingTheListItselfScrollsToo) {
    // With the rows no longer touchable the press falls through to the list, which then has to
    // start the drag without a row passing it on.
    for (auto& item : list->getItems()) {
        item->setTouchEnabled(false);
    }
    drag({150, 120}, {150, 170}, 5);
    advance(3.0);
    EXPECT_GT(list->getScrollOffset(), 0);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(ListViewTest, LayoutByDirectionAndGravity) {
    struct Case {
        // Direction picks the axis along which items follow one another, gravity their place
        // across it. In a horizontal list Start means the top and End the bottom.
        ListView::Direction dir;
        ListView::Gravity gravity;
        Vec2 want0, want1;
    };
    // Items 30 x 20 with a centred anchor, margin 5, in a 100 x 100 list.
    const Case cases[] = {
        {ListView::Direction::Vertical, ListView::Gravity::Start, {15, 90}, {15, 65}},
        {ListView::Direction::Vertical, ListView::Gravity::Center, {50, 90}, {50, 65}},
        {ListView::Direction::Vertical, ListView::Gravity::End, {85, 90}, {85, 65}},
        {ListView::Direction::Horizontal, ListView::Gravity::Start, {15, 90}, {50, 90}},
        {ListView::Direction::Horizontal, ListView::Gravity::Center, {15, 50}, {50, 50}},
        {ListView::Direction::Horizontal, ListView::Gravity::End, {15, 10}, {50, 10}},
    };
    for (const Case& c : cases) {
        auto l = ListView::create();
        l->setContentSize({100, 100});
        // This list never enters the scene, so the items have to be placed without the stage
        // running a frame.
        l->setDirection(c.dir);
        l->setGravity(c.gravity);
        l->setItemsMargin(5);
        for (int i = 0; i < 2; ++i) {
            auto item = Widget::create();
            item->setContentSize({30, 20});
            // A centred anchor means the expected values are item centres. Vertically the first is
            // at 100 - 10 = 90 and the next at 90 - 20 - 5 = 65; horizontally they are at 15 and
            // 15 + 30 + 5 = 50.
            item->setAnchorPoint({0.5f, 0.5f});
            l->pushBackCustomItem(item);
        }
        EXPECT_EQ(l->getItem(0)->getPosition(), c.want0);
        EXPECT_EQ(l->getItem(1)->getPosition(), c.want1);
        // Content shorter than the list gives a range of 0 and not a negative one.
        EXPECT_EQ(l->getMaxScrollOffset(), 0);
    }
}

TEST_F(ListViewTest, ItemsComeAndGo) {
    list->jumpToOffset(100);
    list->removeItem(0);
    EXPECT_EQ(list->getItems().size(), 4u);
    EXPECT_EQ(list->getItem(0)->getName(), "row1");
    // Four rows make 160, which leaves 60 to scroll, so the old offset of 100 is brought down.
    EXPECT_EQ(list->getScrollOffset(), 60);  // clamped to the shorter content
    // The item leaves by its own call and not through the list, so a frame is run for the list to
    // catch up before its items are read.
    list->getItem(0)->removeFromParent();
    frames(1);
    EXPECT_EQ(list->getItem(0)->getName(), "row2");
    // Three rows are left, 120 in total, which puts the first one at 120 - 40 = 80.
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(0, 80));
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getScrollOffset(), 0);
    // An item that already has a parent is refused.
    auto owned = Widget::create();
    scene->addChild(owned);
    list->pushBackCustomItem(owned);
    EXPECT_TRUE(list->getItems().empty());
    // Exactly one line for the whole test: the refusal is logged, and the earlier removals,
    // including the one behind the list's back, logged nothing.
    EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(ListViewTest, TheWheelScrollsTheListUnderThePointer) {
    struct Case {
        Vec2 at;
        float notches;
        float offset;
        const char* what;
    };
    // The rows build on one another, because the offset carries over from case to case. A negative
    // notch scrolls towards the end; five notches overshoot the range of 100 and are clamped at
    // either end.
    const Case cases[] = {
        {{150, 180}, -1, ListView::kWheelStep, "over a row: its list scrolls on"},
        {{150, 180}, 1, 0, "up: back towards the start"},
        {{150, 180}, -5, 100, "never past the end"},
        {{150, 180}, 5, 0, "nor before the start"},
        {{50, 150}, -1, 0, "beside the list: nothing"},
    };
    for (const Case& c : cases) {
        stage().events().queueWheel(c.at, c.notches);
        frames(1);
        // One frame is enough: a notch moves the offset straight to its new value.
        EXPECT_EQ(list->getScrollOffset(), c.offset) << c.what;
    }
    EXPECT_TRUE(rec.events.empty()) << "the wheel is no touch";

    // A widget over the list that swallows touches (a dialog's backdrop) covers it.
    auto cover = makePanel("cover", {400, 400}, {0, 0});
    cover->setTouchEnabled(true);
    scene->addChild(cover, 5);
    stage().events().queueWheel({150, 180}, -1);
    frames(1);
    // The table left the offset at 0, so an uncovered list would now stand at one wheel step.
    EXPECT_EQ(list->getScrollOffset(), 0);
}

TEST_F(ListViewTest, RowsCutByTheEdgeFadeWithHowMuchIsHidden) {
    list->setEdgeFade(true);
    // Row i now covers 180 - 40i upwards on screen, so row 0 reaches 180..220 across the list's
    // top edge at 200, and row 3 at 60..100 ends just where the list begins.
    list->jumpToOffset(20);
    // Rows 40 tall from the top: row 0 is half hidden above, rows 1 and 2 whole, row 3 hidden.
    const uint8_t half = list->getItem(0)->getOpacity();
    // The bounds are loose on purpose: they ask for a clear fade without fixing the exact curve.
    EXPECT_LT(half, 200);
    EXPECT_GT(half, 40);
    EXPECT_EQ(list->getItem(1)->getOpacity(), 255);
    EXPECT_EQ(list->getItem(2)->getOpacity(), 255);
    EXPECT_LT(list->getItem(3)->getOpacity(), half) << "wholly hidden";
    // Scrolled on: row 3 is half hidden below, as row 0 was above.
    list->jumpToOffset(40);
    // Row 3 now covers 80..120 across the lower edge at 100, again with 20 of its 40 points
    // showing. The same opacity means that the fade depends on the hidden share alone and not on
    // the side.
    EXPECT_EQ(list->getItem(3)->getOpacity(), half);
    EXPECT_EQ(list->getItem(1)->getOpacity(), 255);
    list->setEdgeFade(false);
    // Row 0 is wholly out of view at this offset and was faded, so turning the effect off has to
    // restore full opacity and not just stop updating it.
    EXPECT_EQ(list->getItem(0)->getOpacity(), 255);
}
