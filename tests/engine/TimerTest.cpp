#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "support/StageFixture.h"

using namespace perch;

namespace {

// Both ends are included; a range with from above to gives an empty list.
std::vector<int> everyFrame(int from, int to) {
    std::vector<int> v;
    for (int f = from; f <= to; ++f) {
        v.push_back(f);
    }
    return v;
}

// One row of the table: start sets up the timer with the callback it is given, and fireFrames
// lists every frame on which that callback must run.
struct TimerCase {
    std::string name;
    std::function<void(Node&, Node::TimerCallback)> start;
    std::vector<int> fireFrames;  // within the first 130 frames
};

// A plain interval waits its full length first: 0.3 s is 18 frames, so 18, 36 and so on. The form
// with a repeat count waits for its delay instead, then fires once plus the repeats: a delay of
// 0.2 s and two repeats of 0.1 s give 12, 18 and 24. With no repeats the interval plays no part,
// so a 1 s delay gives just 60. A delay of zero fires on frame 1, hence 1, 31, 61.
std::vector<TimerCase> timerCases() {
    return {
        {"EveryFrame", [](Node& n, auto cb) { n.schedule(cb, "t"); }, everyFrame(1, 130)},
        {"ZeroIntervalIsEveryFrame", [](Node& n, auto cb) { n.schedule(cb, 0.0f, "t"); },
         everyFrame(1, 130)},
        {"EveryHalfSecond", [](Node& n, auto cb) { n.schedule(cb, 0.5f, "t"); }, {30, 60, 90, 120}},
        {"EveryPointThreeSeconds",
         [](Node& n, auto cb) { n.schedule(cb, 0.3f, "t"); },
         {18, 36, 54, 72, 90, 108, 126}},
        {"OnceAfterAQuarter", [](Node& n, auto cb) { n.scheduleOnce(cb, 0.25f, "t"); }, {15}},
        {"OnceAtOnce", [](Node& n, auto cb) { n.scheduleOnce(cb, 0.0f, "t"); }, {1}},
        {"TwoRepeatsAfterADelay",
         [](Node& n, auto cb) { n.schedule(cb, 0.1f, 2, 0.2f, "t"); },
         {12, 18, 24}},
        {"NoRepeatAfterASecond",
         [](Node& n, auto cb) { n.schedule(cb, 0.5f, 0, 1.0f, "t"); },
         {60}},
        {"HugeRepeatCountIsForever",
         [](Node& n, auto cb) { n.schedule(cb, 0.5f, std::numeric_limits<int>::max(), 0, "t"); },
         {1, 31, 61, 91, 121}},
        {"SameKeyReplaces",
         [](Node& n, auto cb) {
             // Must leave no trace: if this timer survived the second call, it would fire on
             // frames 6, 12, 18 and so on.
             n.schedule(cb, 0.1f, "t");
             n.schedule(cb, 1.0f, "t");
         },
         {60, 120}},
    };
}

class TimerTiming : public testing_support::StageFixture,
                    public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTiming, FiresOnItsFrames) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<int> fired;
    // Records the frame count as seen inside the callback, so the stage must have counted the
    // current frame before its timers run. The first frame is number 1.
    GetParam().start(*node,
                     [&](float) { fired.push_back(static_cast<int>(stage().getFrameCount())); });
    frames(130);
    EXPECT_EQ(fired, GetParam().fireFrames);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerTiming, ::testing::ValuesIn(timerCases()),
                         [](const auto& info) { return info.param.name; });

using Timers = testing_support::StageFixture;

// The two seconds before the node is added do not count. It then runs 30 of its 60 frames, is
// taken out for five seconds, and needs exactly 30 more: nothing after 29, one call on the last.
TEST_F(Timers, PauseWhileOffStageAndResumeWhereTheyWere) {
    auto node = Node::create();
    int fires = 0;
    node->schedule([&](float) { ++fires; }, 1.0f, "t");
    advance(2.0);
    EXPECT_EQ(fires, 0) << "not in the running scene yet";
    scene->addChild(node);
    advance(0.5);
    // Passing false skips the cleanup, so the timer is paused with its elapsed time instead of
    // being dropped.
    node->removeFromParent(false);
    advance(5.0);
    EXPECT_EQ(fires, 0);
    scene->addChild(node);
    frames(29);
    EXPECT_EQ(fires, 0);
    frames(1);
    EXPECT_EQ(fires, 1);
}

TEST_F(Timers, WaitForTheirSceneToRun) {
    auto next = Scene::create();
    auto node = Node::create();
    // The node has a parent here, but its scene is not the running one, so the timer still waits.
    next->addChild(node);
    int fires = 0;
    node->schedule([&](float) { ++fires; }, "t");
    advance(1.0);
    EXPECT_EQ(fires, 0);
    stage().replaceScene(next);
    frames(3);
    EXPECT_EQ(fires, 3);
}

class Updating : public Node {
public:
    std::vector<float> steps;
    // Keeps every step it is given, so the test sees both the number of updates and their length.
    void update(float dt) override { steps.push_back(dt); }
};

TEST_F(Timers, CleanupEndsEveryTimerOfTheSubtree) {
    auto form = Node::create();
    auto child = std::make_shared<Updating>();
    form->addChild(child);
    scene->addChild(form);
    int fires = 0;
    form->schedule([&](float) { ++fires; }, 0.5f, "form");
    child->scheduleOnce([&](float) { ++fires; }, 0.5f, "child");
    child->scheduleUpdate();
    child->runAction(Sequence::create({Delay::create(0.5f), Call::create([&] { ++fires; })}));
    // Two frames are enough to show the updates running, and far short of the 0.5 s at which the
    // other three would fire.
    frames(2);
    EXPECT_EQ(child->steps, (std::vector<float>{1 / 60.0f, 1 / 60.0f}));
    form->removeFromParent();
    EXPECT_FALSE(form->isScheduled("form"));
    EXPECT_FALSE(child->isScheduled("child"));
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    // Puts the subtree back so that a timer merely paused would resume and fire within the two
    // seconds; none may, and the update count stays at 2.
    scene->addChild(form);
    advance(2.0);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(child->steps.size(), 2u);
}

TEST_F(Timers, UnscheduleFromInsideACallback) {
    auto node = Node::create();
    scene->addChild(node);
    int self = 0, other = 0, replaced = 0;
    node->schedule(
        [&](float) {
            // On the third call it removes both timers. The other one comes later in the same
            // frame and loses its turn, so it ends at 2 while this one ends at 3.
            if (++self == 3) {
                node->unschedule("self");
                node->unschedule("other");  // due in this same frame, later in line
            }
        },
        "self");
    node->schedule([&](float) { ++other; }, "other");
    node->schedule(
        [&](float) {
            ++replaced;
            // Replaces the very timer whose callback is running, under the same key.
            node->schedule([&](float) { replaced += 100; }, 1.0f, "swap");
        },
        0.5f, "swap");
    // The swapped timer would fire next at 2.5 s, so only its call at 1.5 s is counted: 1 + 100.
    advance(2.0);
    EXPECT_EQ(self, 3);
    EXPECT_EQ(other, 2);
    EXPECT_FALSE(node->isScheduled("self"));
    // Fired at 0.5 s and swapped itself for a 1 s timer, which fired at 1.5 s.
    EXPECT_EQ(replaced, 101);
}

TEST_F(Timers, RemovingTheNodeFromItsOwnTimerIsSafe) {
    std::weak_ptr<Node> weak;
    int fires = 0;
    {
        // The block ends the test's own reference, leaving the scene as the node's owner until the
        // callback removes it.
        auto node = Node::create();
        scene->addChild(node);
        node->schedule(
            [&, raw = node.get()](float) {
                // The raw pointer keeps nothing alive, so the node lasts through the callback only
                // because the engine holds it.
                ++fires;
                raw->removeFromParent();
                raw->setTag(3);  // still alive until the callback returns
            },
            0.1f, "t");
        weak = node;
    }
    advance(1.0);
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Timers, AnEmptyCallbackIsRefusedWithALogLine) {
    std::vector<std::string> lines;
    // The sink writes to a local vector, so it is reset before the test ends.
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    auto node = Node::create();
    scene->addChild(node);
    node->schedule(nullptr, "empty");
    node->scheduleOnce(nullptr, 0.1f, "empty");
    resetLogSink();
    EXPECT_FALSE(node->isScheduled("empty"));
    EXPECT_EQ(lines.size(), 2u);
    // Runs well past 0.1 s: calling an empty std::function would throw, so a timer that had been
    // kept would show here.
    advance(0.5);
}

TEST_F(Timers, ALongFrameCatchesUp) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<float> dts;
    node->schedule([&](float dt) { dts.push_back(dt); }, 0.25f, "t");
    // One step of a full second makes four calls, each given the interval and not the length of
    // the step. 0.25 is exact in binary, so the values can be compared for equality.
    stage().tick(1.0f);
    EXPECT_EQ(dts, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
}

}  // namespace
