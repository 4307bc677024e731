#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "gesture/CTouchManager.h"
#include "gesture/SampleGestures.h"
#include "support/StageFixture.h"

using FingerRecognizer::E_INPUT_KIND;
using FingerRecognizer::Point2D;
namespace fr = FingerRecognizer;

namespace {

// What the manager reported, in order: a point callback or a gesture callback.
struct Report {
    bool point = false;
    E_INPUT_KIND kind = fr::E_INPUT_UNKNOWN;
    Point2D at;
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    out << (r.point ? "point(" : "gesture(") << r.kind;
    if (r.point) {
        out << ", " << r.at.x << ", " << r.at.y;
    }
    return out << ")";
}

Report pointReport(E_INPUT_KIND kind, Point2D at) {
    return {true, kind, at};
}
Report gestureReport(E_INPUT_KIND kind) {
    return {false, kind, {}};
}

// The target is a 200 x 200 button whose parent is moved, so its world rectangle is
// (150, 300)-(350, 500) in design points (y up); the design area is 640 x 960.
class TouchManagerTest : public testing_support::StageFixture {
protected:
    static constexpr perch::Vec2 kOnTarget{250, 400};
    static constexpr perch::Vec2 kOffTarget{500, 800};

    void SetUp() override {
        StageFixture::SetUp();
        perch::setLogSink([this](const std::string& line) { logs.push_back(line); });
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_SOURCE_DIR) + "/res"});
        auto holder = perch::Node::create();
        holder->setPosition(100, 250);
        target = perch::Node::create();
        target->setContentSize({200, 200});
        target->setPosition(50, 50);
        holder->addChild(target);
        scene->addChild(holder);
        manager = CTouchManager::create(
            target.get(),
            [this](E_INPUT_KIND kind, const Point2D& at) {
                reports.push_back(pointReport(kind, at));
            },
            [this](E_INPUT_KIND kind) { reports.push_back(gestureReport(kind)); });
        ASSERT_NE(manager, nullptr);
        scene->addChild(manager, 5);
        manager->addTouchCallback();
    }

    void TearDown() override {
        manager.reset();
        target.reset();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        perch::resetLogSink();
        StageFixture::TearDown();
    }

    // Each touch event goes through the dispatcher's queue and a frame, as a finger's does.
    void touch(perch::TouchPhase phase, perch::Vec2 p) {
        stage().events().queueTouch(phase, 0, p);
        frames(1);
    }
    void down(perch::Vec2 p) { touch(perch::TouchPhase::Began, p); }
    void move(perch::Vec2 p) { touch(perch::TouchPhase::Moved, p); }
    void up(perch::Vec2 p) { touch(perch::TouchPhase::Ended, p); }
    void tap(perch::Vec2 p) {
        down(p);
        up(p);
    }
    // Down, then held for `frameCount` frames in all (moves or not), then up.
    void hold(perch::Vec2 p, int frameCount) {
        down(p);
        frames(frameCount - 1);
        up(p);
    }
    // A stroke through design points, one move a frame, starting and ending on its ends.
    void stroke(const std::vector<perch::Vec2>& points) {
        down(points.front());
        for (const perch::Vec2& p : points) {
            move(p);
        }
        up(points.back());
    }
    // A vertical stroke on screen from design y0 to y1, 20 moves.
    void vertical(float x, float y0, float y1) {
        std::vector<perch::Vec2> points;
        for (int i = 0; i < 20; ++i) {
            points.push_back({x, y0 + (y1 - y0) * i / 19.0f});
        }
        stroke(points);
    }
    int scoreLines() const {
        int n = 0;
        for (const std::string& line : logs) {
            n += line.rfind("gesture score = ", 0) == 0 ? 1 : 0;
        }
        return n;
    }
    static Point2D view(perch::Vec2 p) { return {p.x, 960 - p.y}; }

    std::shared_ptr<perch::Node> target;
    std::shared_ptr<CTouchManager> manager;
    std::vector<Report> reports;
    std::vector<std::string> logs;

private:
    std::vector<std::string> savedPaths_;
};

}  // namespace

TEST_F(TouchManagerTest, CreatedQuietWithAHiddenEffectNode) {
    EXPECT_EQ(manager->getKind(), fr::E_INPUT_CLICK);
    EXPECT_FALSE(manager->isClickPending());
    EXPECT_TRUE(manager->getRecordedPoints().empty());
    perch::Node* effect = manager->getEffectNode();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), manager.get());
    EXPECT_EQ(effect->getLocalZOrder(), 10);
    EXPECT_FALSE(effect->isVisible());
    EXPECT_EQ(effect->getChildrenCount(), 0u);
    EXPECT_EQ(manager->getRecognizer().getTemplates().size(), 5u);
    EXPECT_FALSE(manager->getRecognizer().getRotationInvariance());

    EXPECT_EQ(CTouchManager::create(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(TouchManagerTest, OneShortTapIsAClickAFifthOfASecondLater) {
    tap(kOnTarget);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(manager->isClickPending());
    // The tap ended one frame ago; the click waits 0.2 s from there.
    advance(0.15);
    EXPECT_TRUE(reports.empty());
    advance(0.06);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], pointReport(fr::E_INPUT_CLICK, view(kOnTarget)));
    EXPECT_FALSE(manager->isClickPending());
    advance(1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(scoreLines(), 0);
}

TEST_F(TouchManagerTest, TwoShortTapsAreOneDoubleClickAndNoClick) {
    const perch::Vec2 second{260, 420};
    tap(kOnTarget);
    advance(0.1);
    tap(second);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], pointReport(fr::E_INPUT_DOUBLE_CLICK, view(second)));
    advance(1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(manager->getKind(), fr::E_INPUT_DOUBLE_CLICK);

    // A third tap starts over: a click of its own, 0.2 s after it.
    tap(kOnTarget);
    advance(0.1);
    EXPECT_EQ(reports.size(), 1u);
    advance(0.12);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], pointReport(fr::E_INPUT_CLICK, view(kOnTarget)));
}

TEST_F(TouchManagerTest, TapsFurtherApartThanTheDelayAreTwoClicks) {
    tap(kOnTarget);
    advance(0.25);
    tap(kOnTarget);
    advance(0.25);
    EXPECT_EQ(reports, (std::vector<Report>{pointReport(fr::E_INPUT_CLICK, view(kOnTarget)),
                                            pointReport(fr::E_INPUT_CLICK, view(kOnTarget))}));
}

// Held still for 200 ms or more, a touch is judged at once: no points, so a click.
TEST_F(TouchManagerTest, AStillTouchOf200MsIsAClickAtOnce) {
    struct Case {
        int frames;  // from down to up, 1/60 s each
        int ms;      // else held this long, with no frame between
        bool atOnce;
    };
    const Case cases[] = {
        {11, 0, false}, {12, 0, true}, {60, 0, true}, {0, 199, false}, {0, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames != 0 ? std::to_string(c.frames) + " frames"
                                   : std::to_string(c.ms) + " ms");
        reports.clear();
        if (c.frames != 0) {
            hold(kOnTarget, c.frames);
        } else {
            // The down's own frame, then the rest of the time in one step.
            down(kOnTarget);
            stage().tick(static_cast<float>(c.ms / 1000.0 - kFrame));
            up(kOnTarget);
        }
        if (c.atOnce) {
            EXPECT_EQ(reports,
                      std::vector<Report>{pointReport(fr::E_INPUT_CLICK, view(kOnTarget))});
            EXPECT_FALSE(manager->isClickPending());
        } else {
            EXPECT_TRUE(reports.empty());
            EXPECT_TRUE(manager->isClickPending());
        }
        advance(0.5);
        EXPECT_EQ(reports.size(), 1u);
    }
    EXPECT_EQ(scoreLines(), 0);
}

TEST_F(TouchManagerTest, VerticalStrokesAreTheLineGestures) {
    // Design y grows upwards, so from 800 to 200 runs down the screen.
    vertical(300, 800, 200);
    vertical(300, 200, 800);
    EXPECT_EQ(reports, (std::vector<Report>{gestureReport(fr::E_INPUT_LINE_DOWN),
                                            gestureReport(fr::E_INPUT_LINE_UP)}));
    EXPECT_EQ(scoreLines(), 2);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), "gesture score = 1.000000");
    EXPECT_TRUE(manager->getRecordedPoints().empty());
}

TEST_F(TouchManagerTest, StrokesAreRecordedInViewCoordinatesFromTheMoves) {
    down({100, 900});
    move({110, 880});
    move({120, 860});
    EXPECT_EQ(manager->getRecordedPoints(), (fr::Path2D{{110, 80}, {120, 100}}));
    up({120, 860});
    EXPECT_TRUE(manager->getRecordedPoints().empty());
}

TEST_F(TouchManagerTest, ACircleDrawnEitherWayIsTheCircleGestures) {
    std::vector<perch::Vec2> circle;
    for (const Point2D& p : FingerRecognizer::SampleGestures::getGestureCircle()) {
        // View coordinates (y down) into design points, doubled and moved onto the screen.
        circle.push_back({static_cast<float>(p.x * 2 + 50), static_cast<float>(960 - p.y * 2)});
    }
    stroke(circle);
    stroke(std::vector<perch::Vec2>(circle.rbegin(), circle.rend()));
    EXPECT_EQ(reports, (std::vector<Report>{gestureReport(fr::E_INPUT_CIRCLE),
                                            gestureReport(fr::E_INPUT_CIRCLE_REVERSED)}));
}

TEST_F(TouchManagerTest, AStrokeMatchingNothingIsUnknownThroughTheGestureCallback) {
    // A zigzag: nothing scores above 0.5. Five moves a segment make it a stroke, not a tap.
    const std::vector<perch::Vec2> corners = {
        {100, 700}, {150, 600}, {200, 700}, {250, 600}, {300, 700}};
    std::vector<perch::Vec2> zigzag = {corners[0]};
    for (size_t i = 1; i < corners.size(); ++i) {
        for (int k = 1; k <= 5; ++k) {
            zigzag.push_back(corners[i - 1] + (corners[i] - corners[i - 1]) * (k / 5.0f));
        }
    }
    stroke(zigzag);
    EXPECT_EQ(reports, std::vector<Report>{gestureReport(fr::E_INPUT_UNKNOWN)});
    EXPECT_EQ(scoreLines(), 1);
    EXPECT_EQ(manager->getKind(), fr::E_INPUT_UNKNOWN);
}

// A finger that moved without getting anywhere has no stroke to match; it must not hang.
TEST_F(TouchManagerTest, AStrokeOnOnePointIsUnknownWithScoreZero) {
    down(kOnTarget);
    for (int i = 0; i < 15; ++i) {
        move(kOnTarget);
    }
    up(kOnTarget);
    EXPECT_EQ(reports, std::vector<Report>{gestureReport(fr::E_INPUT_UNKNOWN)});
    ASSERT_EQ(scoreLines(), 1);
    EXPECT_EQ(logs.back(), "gesture score = 0.000000");
}

TEST_F(TouchManagerTest, AShortTapOffTheTargetRepeatsTheLastKind) {
    // Before anything else the kind is a click, and it is reported at once.
    tap(kOffTarget);
    vertical(300, 800, 200);
    tap(kOffTarget);
    tap(kOnTarget);
    tap(kOnTarget);
    tap(kOffTarget);
    const std::vector<Report> want = {
        pointReport(fr::E_INPUT_CLICK, view(kOffTarget)),
        gestureReport(fr::E_INPUT_LINE_DOWN),
        gestureReport(fr::E_INPUT_LINE_DOWN),
        pointReport(fr::E_INPUT_DOUBLE_CLICK, view(kOnTarget)),
        pointReport(fr::E_INPUT_DOUBLE_CLICK, view(kOffTarget)),
    };
    EXPECT_EQ(reports, want);
    // Only the stroke was judged.
    EXPECT_EQ(scoreLines(), 1);
}

TEST_F(TouchManagerTest, TheTargetIsItsWorldRectangle) {
    struct Case {
        perch::Vec2 at;
        bool on;
    };
    // The rectangle's edges count as on it.
    const Case cases[] = {{{150, 300}, true},  {{350, 500}, true}, {{149, 400}, false},
                          {{250, 501}, false}, {{60, 60}, false},  {{250, 400}, true}};
    for (const Case& c : cases) {
        reports.clear();
        tap(c.at);
        EXPECT_EQ(manager->isClickPending(), c.on) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(reports.size(), c.on ? 0u : 1u) << c.at.x << ", " << c.at.y;
        advance(0.3);
    }
}

TEST_F(TouchManagerTest, ACancelledTouchForgetsThePendingClickAndItsPoints) {
    tap(kOnTarget);
    down(kOnTarget);
    move({260, 420});
    touch(perch::TouchPhase::Cancelled, {260, 420});
    EXPECT_FALSE(manager->isClickPending());
    EXPECT_TRUE(manager->getRecordedPoints().empty());
    EXPECT_FALSE(manager->getEffectNode()->isVisible());
    EXPECT_EQ(manager->getEffectNode()->getChildrenCount(), 0u);
    advance(1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TouchManagerTest, TheTrailFollowsTheFingerButIsNeverShown) {
    down({100, 200});
    perch::Node* effect = manager->getEffectNode();
    ASSERT_EQ(effect->getChildrenCount(), 1u);
    auto* trail = dynamic_cast<perch::ParticleSystem*>(effect->getChildren()[0].get());
    ASSERT_NE(trail, nullptr);
    // The shipped effect with its own texture, not the fallback dot of a missing file.
    EXPECT_NE(trail->getTexture(), perch::ParticleSystem::roundDotTexture());
    EXPECT_LT(trail->getDuration(), 0);
    EXPECT_EQ(trail->getPosition(), perch::Vec2(0, 0));
    EXPECT_EQ(effect->getPosition(), perch::Vec2(100, 200));
    EXPECT_FALSE(effect->isVisible());
    frames(10);
    EXPECT_GT(trail->getParticleCount(), 0);

    move({140, 260});
    EXPECT_EQ(effect->getPosition(), perch::Vec2(140, 260));
    up({140, 260});
    EXPECT_EQ(effect->getChildrenCount(), 0u);
    EXPECT_FALSE(effect->isVisible());
    for (const std::string& line : logs) {
        EXPECT_EQ(line.find("TouchEffect"), std::string::npos) << line;
    }
}

TEST_F(TouchManagerTest, TheListenerIsInstalledOnceAndLetsTouchesThrough) {
    manager->addTouchCallback();
    // A listener below the manager still hears every touch.
    int below = 0;
    auto under = perch::Node::create();
    scene->addChild(under, 1);
    auto listener = perch::TouchListener::create();
    listener->onTouchBegan = [&below](perch::Touch&, perch::Event&) {
        ++below;
        return true;
    };
    stage().events().addListener(listener, under.get());

    tap(kOffTarget);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(below, 1);

    manager->removeTouchCallback();
    EXPECT_FALSE(manager->hasTouchCallback());
    tap(kOffTarget);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(below, 2);
    manager->addTouchCallback();
    tap(kOffTarget);
    EXPECT_EQ(reports.size(), 2u);
}

// The millisecond clock is 64-bit: a game left running for weeks still times its touches.
TEST_F(TouchManagerTest, TouchesAreTimedPastTheRangeOfA32BitMillisecondClock) {
    static_assert(std::is_same_v<decltype(CTouchManager::MilliSecondNow()), int64_t>);
    stage().tick(2'500'000.0f);  // about 29 days
    ASSERT_GT(CTouchManager::MilliSecondNow(), int64_t{1} << 31);
    tap(kOnTarget);
    EXPECT_TRUE(reports.empty());
    advance(0.25);
    hold(kOnTarget, 12);
    EXPECT_EQ(reports, (std::vector<Report>{pointReport(fr::E_INPUT_CLICK, view(kOnTarget)),
                                            pointReport(fr::E_INPUT_CLICK, view(kOnTarget))}));
}

namespace {

// A screen that takes the manager's member callbacks.
class GestureScreen : public perch::Node {
public:
    void onPoint(E_INPUT_KIND kind, const Point2D&) { kinds.push_back(kind); }
    void onGesture(E_INPUT_KIND kind) { kinds.push_back(kind); }
    std::vector<E_INPUT_KIND> kinds;
};

}  // namespace

TEST_F(TouchManagerTest, MemberCallbacksStopWithTheirTarget) {
    auto screen = std::make_shared<GestureScreen>();
    screen->setContentSize({640, 960});
    scene->addChild(screen);
    auto own =
        CTouchManager::create(screen.get(), &GestureScreen::onPoint, &GestureScreen::onGesture);
    ASSERT_NE(own, nullptr);
    scene->addChild(own, 6);
    own->addTouchCallback();
    manager->removeTouchCallback();

    vertical(300, 800, 200);
    tap(kOnTarget);
    advance(0.3);
    EXPECT_EQ(screen->kinds, (std::vector<E_INPUT_KIND>{fr::E_INPUT_LINE_DOWN, fr::E_INPUT_CLICK}));

    // The screen goes while a click is pending: the click finds no one to tell, and short taps
    // are off a target that is no more.
    tap(kOnTarget);
    screen->removeFromParent();
    screen.reset();
    advance(0.3);
    EXPECT_FALSE(own->isClickPending());
    EXPECT_EQ(own->getKind(), fr::E_INPUT_CLICK);
    tap(kOnTarget);
    EXPECT_FALSE(own->isClickPending());
    vertical(300, 800, 200);
    EXPECT_EQ(own->getKind(), fr::E_INPUT_LINE_DOWN);
}
