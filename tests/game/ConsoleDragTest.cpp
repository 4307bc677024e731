#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "automation/Console.h"
#include "engine/core/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Panel.h"
#include "gesture/CTouchManager.h"
#include "support/StageFixture.h"

namespace {

class TickingHost : public ConsoleHost {
public:
    // A fixed step of 1/60 s makes durations exact in frames: 0.1 s is 6 and 0.5 s is 30. The
    // counter rises after the tick, so a touch delivered during the first frame is stamped 0.
    void frame() override {
        perch::Stage::current().tick(1.0f / 60.0f);
        ++frames;
    }
    bool capture(const std::string&, std::string& why) override {
        why = "no picture here";
        return false;
    }
    int frames = 0;
};

struct Seen {
    perch::TouchPhase phase;
    perch::Vec2 at;
    int frame;
};

class ConsoleDragTest : public testing_support::ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        // Log lines are dropped until TearDown restores the default sink.
        perch::setLogSink([](const std::string&) {});
        listener = perch::TouchListener::create();
        listener->onTouchBegan = [this](perch::Touch& t, perch::Event&) {
            seen.push_back({perch::TouchPhase::Began, t.location, host.frames});
            return true;
        };
        listener->onTouchMoved = [this](perch::Touch& t, perch::Event&) {
            seen.push_back({perch::TouchPhase::Moved, t.location, host.frames});
        };
        listener->onTouchEnded = [this](perch::Touch& t, perch::Event&) {
            seen.push_back({perch::TouchPhase::Ended, t.location, host.frames});
        };
        stage().events().addListener(listener, scene.get());
    }
    void TearDown() override {
        perch::resetLogSink();
        ShippedContentFixture::TearDown();
    }

    // The host and the stream come before the console because members are built in declaration
    // order and the console is constructed from both.
    TickingHost host;
    std::ostringstream out;
    Console console{host, out};
    std::shared_ptr<perch::TouchListener> listener;
    std::vector<Seen> seen;
};

}  // namespace

// A finger is down for at least a frame: widgets that react to a press (a button's pressed
// look, the energy hold) see it, as they would a player's.
TEST_F(ConsoleDragTest, TapsAndHoldsLiftTheFingerOnALaterFrame) {
    const struct {
        const char* command;
        int framesDown;
    } cases[] = {{"tap 50 60", 1}, {"hold Probe 0.5", 31}};
    // The probe spans (0, 10) to (100, 110), so its centre is (50, 60), the same point the plain
    // tap uses. One expected position therefore serves both cases.
    auto probe = perch::Panel::create();
    probe->setName("Probe");
    probe->setContentSize({100, 100});
    probe->setPosition(0, 10);
    scene->addChild(probe);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        seen.clear();
        ASSERT_TRUE(console.execute(c.command)) << out.str();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].phase, perch::TouchPhase::Began);
        EXPECT_EQ(seen[1].phase, perch::TouchPhase::Ended);
        EXPECT_EQ(seen[0].at, perch::Vec2(50, 60));
        // Only the difference is compared, since the frame counter runs on from one case to the
        // next. Half a second is 30 frames, plus the one frame that a tap also takes, giving 31.
        EXPECT_EQ(seen[1].frame - seen[0].frame, c.framesDown);
    }
}

// A wait runs whole frames until at least that much time has passed (a hair's rounding over a
// whole frame count is no extra frame).
TEST_F(ConsoleDragTest, AWaitRunsTheFramesThatCoverItsTime) {
    const struct {
        const char* line;
        int frames;
    } cases[] = {{"wait 0", 0},    {"wait 0.001", 1}, {"wait 0.02", 2}, {"wait 0.0333333333", 2},
                 {"wait 0.5", 30}, {"wait 1.01", 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        host.frames = 0;
        ASSERT_TRUE(console.execute(c.line)) << out.str();
        EXPECT_EQ(host.frames, c.frames);
    }
}

TEST_F(ConsoleDragTest, DownMovesEveryFrameAlongTheLineThenUp) {
    ASSERT_TRUE(console.execute("drag 100 200 160 80 0.1")) << out.str();
    // Down, six moves (0.1 s of frames), up: each delivered at the start of its own frame.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen.front().phase, perch::TouchPhase::Began);
    EXPECT_EQ(seen.front().at, perch::Vec2(100, 200));
    // Six moves split the line evenly: x gains 60 / 6 = 10 and y loses 120 / 6 = 20 per frame. The
    // sixth move already reaches (160, 80), and the finger lifts there one frame later.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(seen[i].phase, perch::TouchPhase::Moved);
        EXPECT_NEAR(seen[i].at.x, 100 + 10 * i, 1e-4) << i;
        EXPECT_NEAR(seen[i].at.y, 200 - 20 * i, 1e-4) << i;
        EXPECT_EQ(seen[i].frame, i) << i;
    }
    EXPECT_EQ(seen.back().phase, perch::TouchPhase::Ended);
    EXPECT_EQ(seen.back().at, perch::Vec2(160, 80));
    // Touches are stamped 0 to 7, so eight frames have passed.
    EXPECT_EQ(host.frames, 8);

    // No time: down, then up at the far end.
    seen.clear();
    ASSERT_TRUE(console.execute("drag 5 5 50 50 0"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].phase, perch::TouchPhase::Ended);
    EXPECT_EQ(seen[1].at, perch::Vec2(50, 50));
}

TEST_F(ConsoleDragTest, BadArgumentsAreRefused) {
    // Covers too few and too many arguments, a negative and an overlong duration, and values that
    // are not numbers. NaN needs its own case because it can parse as a float.
    for (const char* line : {"drag", "drag 1 2 3 4", "drag 1 2 3 4 -1", "drag 1 2 3 4 36001",
                             "drag a 2 3 4 1", "drag 1 2 3 4 1 5", "drag 1 2 nan 4 1"}) {
        out.str("");
        EXPECT_FALSE(console.execute(line)) << line;
        EXPECT_EQ(out.str(), "error: usage: drag X1 Y1 X2 Y2 SECONDS\n") << line;
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(host.frames, 0);
}

// A touch is at most a million design points from the origin: further out, a float cannot
// hold the point (1e39) or hit testing means nothing; the command is refused and no frame passes.
TEST_F(ConsoleDragTest, TouchesFarOffEveryScreenAreRefused) {
    // The limit is inclusive: exactly 1000000 passes and 1000000.5 does not. The four refused
    // drags each put the bad value in a different coordinate, so both ends of the line must be
    // checked before the finger goes down.
    const struct {
        const char* line;
        const char* error;  // "" when accepted
    } cases[] = {
        {"tap 1e39 0", "usage: tap X Y (design points, -1000000 to 1000000)"},
        {"tap 0 -1e39", "usage: tap X Y (design points, -1000000 to 1000000)"},
        {"tap 1000000.5 10", "usage: tap X Y (design points, -1000000 to 1000000)"},
        {"tap -3e300 10", "usage: tap X Y (design points, -1000000 to 1000000)"},
        {"drag 1e39 0 0 0 1",
         "usage: drag X1 Y1 X2 Y2 SECONDS (design points, -1000000 to 1000000)"},
        {"drag 0 0 0 -1e39 0",
         "usage: drag X1 Y1 X2 Y2 SECONDS (design points, -1000000 to 1000000)"},
        {"drag 0 0 2e6 0 0",
         "usage: drag X1 Y1 X2 Y2 SECONDS (design points, -1000000 to 1000000)"},
        {"drag 0 1000001 0 0 0",
         "usage: drag X1 Y1 X2 Y2 SECONDS (design points, -1000000 to 1000000)"},
        {"tap 1000000 -1000000", ""},
        {"drag -1e6 0 0 1e6 0", ""},
    };
    for (const auto& c : cases) {
        out.str("");
        seen.clear();
        host.frames = 0;
        const bool accepted = *c.error == '\0';
        EXPECT_EQ(console.execute(c.line), accepted) << c.line;
        EXPECT_EQ(out.str(), accepted ? "" : "error: " + std::string(c.error) + "\n") << c.line;
        // Accepted drags here last zero seconds, so like a tap they take two frames, one for down
        // and one for up.
        EXPECT_EQ(host.frames, accepted ? 2 : 0) << c.line;
    }
}

// The console's drag is a real stroke for the touch manager: down the screen is the down line.
TEST_F(ConsoleDragTest, ADragDownTheScreenIsTheDownLine) {
    // Both manager callbacks append to this one list, so the final comparison also proves that
    // each stroke is reported just once between them.
    std::vector<int> kinds;
    auto target = perch::Node::create();
    target->setContentSize({640, 960});
    scene->addChild(target);
    auto manager = CTouchManager::create(
        target.get(),
        [&kinds](FingerRecognizer::E_INPUT_KIND k, const auto&) { kinds.push_back(k); },
        [&kinds](FingerRecognizer::E_INPUT_KIND k) { kinds.push_back(k); });
    scene->addChild(manager, 2);
    manager->addTouchCallback();

    // Y grows upwards, so going from 800 to 200 moves down the screen. The second stroke rises
    // from 300 to 700 and must read as the up line.
    ASSERT_TRUE(console.execute("drag 320 800 320 200 0.4"));
    ASSERT_TRUE(console.execute("drag 200 300 200 700 0.4"));
    EXPECT_EQ(kinds, (std::vector<int>{FingerRecognizer::E_INPUT_LINE_DOWN,
                                       FingerRecognizer::E_INPUT_LINE_UP}));
}
