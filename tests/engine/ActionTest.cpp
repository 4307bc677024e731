/*
 * Runs actions on nodes in a test stage and checks where each node stands after a known number of
 * 1/60 s frames. A table of timing cases feeds one parameterised test, which builds the action,
 * steps the stage frame by frame and compares a probed value at each key frame as well as the
 * frame on which the action ends. Separate tests cover the easing curves at fixed points. The
 * remaining ones cover what a table cannot: callbacks that stop actions or remove nodes while
 * those actions are being stepped, work started in mid-frame, nodes off the stage, clones and
 * reuse.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/Actions.h"
#include "support/StageFixture.h"

using namespace perch;

namespace {

// Counts on the node's tag, so a case needs no state of its own.
std::shared_ptr<Call> bump() {
    return Call::createWithNode([](Node* n) { n->setTag(n->getTag() + 1); });
}

// One row of the timing table. The row holds a factory instead of an action because the table is
// built when the tests are registered, while the action is needed only once the stage is up.
struct TimingCase {
    std::string name;
    std::function<ActionPtr()> make;
    std::function<float(const Node&)> probe;
    std::vector<std::pair<int, float>> keyFrames;  // after that many 1/60 s frames
    int doneFrame;                                 // first frame with no action left; -1 never
};

float scaleOf(const Node& n) {
    return n.getScaleX();
}
float xOf(const Node& n) {
    return n.getPositionX();
}
float yOf(const Node& n) {
    return n.getPositionY();
}
// The tag is an int; as a float it fits the same probe type and tolerance as positions and scales.
float tagOf(const Node& n) {
    return static_cast<float>(n.getTag());
}

std::vector<TimingCase> timingCases() {
    return {
        {"Squash",
         [] {
             // Each step lasts 6 frames and starts from the scale the step before it reached.
             // Frame 11 is 5/6 through the second step, so 0.8 + 0.4 * 5/6 = 1.1333.
             return Sequence::create({ScaleTo::create(0.1f, 0.8f), ScaleTo::create(0.1f, 1.2f),
                                      ScaleTo::create(0.1f, 1.0f)});
         },
         scaleOf,
         {{0, 1.0f},
          {3, 0.9f},
          {5, 0.8333f},
          {6, 0.8f},
          {9, 1.0f},
          {11, 1.1333f},
          {12, 1.2f},
          {15, 1.1f},
          {17, 1.0333f},
          {18, 1.0f},
          {40, 1.0f}},
         18},
        {"MoveToEndsOnThirtiethFrame",
         [] {
             return MoveTo::create(0.5f, {100, 0});
         },
         xOf,
         {{1, 3.3333f}, {15, 50}, {29, 96.6667f}, {30, 100}, {31, 100}},
         30},
        {"SequenceHandsOnLeftoverTime",
         [] {
             // The first move lasts 6.6 frames, so it ends inside frame 7. The 0.00667 s left of
             // that frame must go to the second move, which covers 1000 units a second: 110 +
             // 6.6667 = 116.6667. Were the remainder dropped, frame 7 would show 110 and the end
             // would slip past frame 13.
             return Sequence::create(
                 {MoveBy::create(0.11f, {110, 0}), MoveBy::create(0.1f, {100, 0})});
         },
         xOf,
         {{6, 100}, {7, 116.6667f}, {12, 200}, {13, 210}},
         13},
        {"DelayThenCallFiresOnItsFrame",
         [] {
             return Sequence::create({Delay::create(0.5f), bump()});
         },
         tagOf,
         {{29, 0}, {30, 1}, {90, 1}},
         30},
        {"DelaysAddUpExactly",
         [] {
             // 0.2 and 0.3 have no exact float form, yet their sum has to land on frame 30. A
             // rounding error that leaves a sliver of the second delay would push the call to
             // frame 31.
             return Sequence::create({Delay::create(0.2f), Delay::create(0.3f), bump()});
         },
         tagOf,
         {{29, 0}, {30, 1}},
         30},
        {"LongDelayDoesNotDrift",
         [] {
             // 30 s is 1800 frames, enough for a small error per frame to add up to a whole frame.
             // The call must come on frame 1800, neither one earlier nor one later.
             return Sequence::create({Delay::create(30.0f), bump()});
         },
         tagOf,
         {{1799, 0}, {1800, 1}},
         1800},
        {"ZeroLengthStepsRunAtOnce",
         [] {
             // Steps without duration share one frame, so the tag goes from 0 to 3 in frame 1. The
             // end is also expected at frame 1 and not 0: starting the action leaves it running
             // until the first frame steps it.
             return Sequence::create({bump(), Place::create({5, 5}), bump(), bump()});
         },
         tagOf,
         {{1, 3}, {2, 3}},
         1},
        {"CallBetweenMoves",
         [] {
             return Sequence::create(
                 {MoveBy::create(0.1f, {10, 0}), bump(), MoveBy::create(0.1f, {10, 0})});
         },
         tagOf,
         {{5, 0}, {6, 1}, {12, 1}},
         12},
        {"RepeatForeverPulse",
         [] {
             // One cycle is 30 frames. Frame 38 is 8 frames into the second, so the scale is 1 +
             // 0.5 * 8/15 = 1.2667; frames 600 and 615 check that the phase still holds after 20
             // cycles.
             return RepeatForever::create(
                 Sequence::create({ScaleTo::create(0.25f, 1.5f), ScaleTo::create(0.25f, 1.0f)}));
         },
         scaleOf,
         {{15, 1.5f}, {30, 1.0f}, {38, 1.2667f}, {45, 1.5f}, {60, 1.0f}, {600, 1.0f}, {615, 1.5f}},
         -1},
        {"RepeatCountsItsRuns",
         [] {
             // MoveBy is relative, so each run adds 10. Frame 17 is two full runs plus 5/6 of the
             // third: 20 + 8.3333.
             return Repeat::create(MoveBy::create(0.1f, {10, 0}), 3);
         },
         xOf,
         {{6, 10}, {12, 20}, {17, 28.3333f}, {18, 30}, {30, 30}},
         18},
        {"SpawnLastsAsLongAsItsLongest",
         [] {
             // The move is done at frame 12, but the spawn counts as running until the delay ends
             // at frame 30.
             return Spawn::create({MoveTo::create(0.2f, {100, 0}), Delay::create(0.5f)});
         },
         xOf,
         {{6, 50}, {12, 100}, {29, 100}},
         30},
        {"RotateByClockwiseDegrees",
         [] { return RotateBy::create(0.25f, 90); },
         [](const Node& n) { return n.getRotation(); },
         {{5, 30}, {15, 90}},
         15},
        {"FadeOut",
         [] { return FadeOut::create(0.5f); },
         [](const Node& n) { return static_cast<float>(n.getOpacity()); },
         {{15, 128}, {20, 85}, {30, 0}},
         30},
        {"JumpByPeaksMidwayAndLands",
         [] {
             return JumpBy::create(0.5f, {100, 0}, 50, 1);
         },
         yOf,
         {{15, 50}, {30, 0}},
         30},
        {"TwoJumpsLandTwice",
         [] {
             // Height is the parabola of the current jump plus the steady rise. At frame 8 the
             // action is 8/30 through, so the first jump is 16/30 through: 40 * 4 * 0.5333 *
             // 0.4667 + 20 * 0.2667 = 45.1556. Frame 15 is the landing between the jumps, leaving
             // only the rise of 10.
             return JumpBy::create(0.5f, {0, 20}, 40, 2);
         },
         yOf,
         {{8, 45.1556f}, {15, 10}, {30, 20}},
         30},
        {"EaseQuadIn",
         [] {
             return Ease::create(EaseType::QuadIn, MoveTo::create(0.5f, {100, 0}));
         },
         xOf,
         {{15, 25}, {30, 100}},
         30},
        {"EaseBackOutOvershootsThenLands",
         [] {
             // At frame 18, 0.6 of the time, the node is already beyond its target of 100. The
             // ease must therefore pass values above 1 on to the move without clamping them.
             return Ease::create(EaseType::BackOut, MoveTo::create(0.5f, {100, 0}));
         },
         xOf,
         {{18, 109.935f}, {30, 100}},
         30},
        {"HideThenShow",
         [] {
             return Sequence::create({Hide::create(), Delay::create(0.1f), Show::create()});
         },
         [](const Node& n) { return n.isVisible() ? 1.0f : 0.0f; },
         {{1, 0}, {5, 0}, {6, 1}},
         6},
    };
}

class ActionTiming : public testing_support::StageFixture,
                     public ::testing::WithParamInterface<TimingCase> {};

// Frame 0 is checked before time has moved, so a row can also state the starting value. From then
// on each pass steps one frame, notes the first frame without a running action and compares the
// key frames due.
TEST_P(ActionTiming, KeyFramesAndEnd) {
    const TimingCase& c = GetParam();
    auto node = Node::create();
    node->setTag(0);
    scene->addChild(node);
    node->runAction(c.make());
    int last = 0;
    for (const auto& kf : c.keyFrames) {
        last = std::max(last, kf.first);
    }
    // One frame beyond the expected end, so an action that finishes a frame late reports that
    // frame instead of -1. For endless actions this term is 0 and the last key frame decides.
    last = std::max(last, c.doneFrame + 1);
    int doneAt = -1;
    size_t next = 0;
    for (int f = 0; f <= last; ++f) {
        if (f > 0) {
            frames(1);
        }
        if (doneAt < 0 && node->getNumberOfRunningActions() == 0) {
            doneAt = f;
        }
        // The cursor only moves forward. A key frame listed after a later one never matches again
        // and blocks those behind it, which the count after the loop turns into a failure.
        while (next < c.keyFrames.size() && c.keyFrames[next].first == f) {
            EXPECT_NEAR(c.probe(*node), c.keyFrames[next].second, 1e-3) << "frame " << f;
            ++next;
        }
    }
    EXPECT_EQ(next, c.keyFrames.size()) << "key frames must be in order";
    EXPECT_EQ(doneAt, c.doneFrame);
}

// The row's name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, ActionTiming, ::testing::ValuesIn(timingCases()),
                         [](const auto& info) { return info.param.name; });

using Actions = testing_support::StageFixture;

// Both ends are checked for every value from Linear to ElasticInOut, which relies on the
// enumerators having consecutive values. The later checks tell the curves apart by shape: back and
// elastic curves must leave the 0 to 1 range, sine and quad curves sit on the expected side of the
// straight line.
TEST(Easing, EveryCurveRunsFromZeroToOne) {
    for (int i = static_cast<int>(EaseType::Linear); i <= static_cast<int>(EaseType::ElasticInOut);
         ++i) {
        EXPECT_NEAR(easeValue(static_cast<EaseType>(i), 0.0f), 0.0f, 1e-4) << i;
        EXPECT_NEAR(easeValue(static_cast<EaseType>(i), 1.0f), 1.0f, 1e-4) << i;
    }
    for (EaseType inOut :
         {EaseType::SineInOut, EaseType::QuadInOut, EaseType::BackInOut, EaseType::ElasticInOut}) {
        EXPECT_NEAR(easeValue(inOut, 0.5f), 0.5f, 1e-4) << static_cast<int>(inOut);
    }
    EXPECT_LT(easeValue(EaseType::SineIn, 0.5f), 0.5f);
    EXPECT_GT(easeValue(EaseType::SineOut, 0.5f), 0.5f);
    EXPECT_NEAR(easeValue(EaseType::QuadIn, 0.5f), 0.25f, 1e-5);
    EXPECT_NEAR(easeValue(EaseType::QuadOut, 0.5f), 0.75f, 1e-5);
    EXPECT_LT(easeValue(EaseType::BackIn, 0.2f), 0.0f);
    EXPECT_GT(easeValue(EaseType::BackOut, 0.8f), 1.0f);
    EXPECT_LT(easeValue(EaseType::ElasticIn, 0.8f), 0.0f);
    EXPECT_GT(easeValue(EaseType::ElasticOut, 0.2f), 1.0f);
}

TEST_F(Actions, StopAllFromInsideCallEndsEverythingAtOnce) {
    auto node = Node::create();
    scene->addChild(node);
    int before = 0, after = 0;
    node->runAction(MoveBy::create(1.0f, {60, 0}));
    // The second call has no delay before it, so it would run in the same step as the first. It
    // must not, although the sequence is in the middle of handing on to it when the stop comes.
    node->runAction(Sequence::create({Delay::create(0.1f), Call::create([&] {
                                          ++before;
                                          node->stopAllActions();
                                      }),
                                      Call::create([&] { ++after; }), Delay::create(1.0f)}));
    advance(0.1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // How far the move got before the stop depends on stepping order, so the test takes the
    // position as it finds it and only requires that it stays there.
    const float x = node->getPositionX();
    advance(2.0);
    EXPECT_EQ(after, 0);
    EXPECT_FLOAT_EQ(node->getPositionX(), x);
}

TEST_F(Actions, StopFromInsideCallOfSpawnAndRepeatForever) {
    auto node = Node::create();
    scene->addChild(node);
    int calls = 0;
    // The call would fire about 20 times in the 2 s below; stopping on the third, from within the
    // loop's own step, has to end the repeat for good.
    node->runAction(RepeatForever::create(Sequence::create({Delay::create(0.1f), Call::create([&] {
                                                                ++calls;
                                                                if (calls == 3) {
                                                                    node->stopAllActions();
                                                                }
                                                            })})));
    int spawnCalls = 0;
    auto spawnHost = Node::create();
    scene->addChild(spawnHost);
    // The lambda reads `spawn`, the variable its own result is assigned to. That works because the
    // first step waits for a frame, by which time runAction has returned.
    Action* spawn = spawnHost->runAction(Spawn::create({Call::createWithNode([&](Node* n) {
                                                            n->stopAction(spawn);
                                                            ++spawnCalls;
                                                        }),
                                                        bump(), MoveBy::create(1.0f, {100, 0})}));
    spawnHost->setTag(0);
    advance(2.0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(spawnCalls, 1);
    EXPECT_EQ(spawnHost->getTag(), 0) << "a stopped spawn runs no further step";
    EXPECT_FLOAT_EQ(spawnHost->getPositionX(), 0);
}

// The tagged move is stopped at half time and keeps its 30 of 60 units, while the untagged
// rotation runs to its full 60 degrees.
TEST_F(Actions, StopActionByTagLeavesTheOthers) {
    auto node = Node::create();
    scene->addChild(node);
    auto move = MoveBy::create(1.0f, {60, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(RotateBy::create(1.0f, 60));
    EXPECT_EQ(node->getActionByTag(7), move.get());
    advance(0.5);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    advance(1.0);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getRotation(), 60, 1e-3);
}

TEST_F(Actions, RemoveSelfEndsTheNodeAndWhatFollows) {
    std::weak_ptr<Node> gone;
    int after = 0;
    {
        // The block drops the test's own pointers to both nodes, leaving the scene tree as owner.
        // Without it `gone` could not expire when the form is removed.
        auto form = Node::create();
        scene->addChild(form);
        auto child = Node::create();
        form->addChild(child);
        child->runAction(Sequence::create(
            {MoveBy::create(0.1f, {10, 0}), RemoveSelf::create(), Call::create([&] { ++after; })}));
        // A pending delayed step elsewhere in the subtree dies with it.
        form->runAction(Sequence::create({Delay::create(0.2f), RemoveSelf::create()}));
        child->runAction(Sequence::create({Delay::create(0.5f), Call::create([&] { ++after; })}));
        gone = form;
    }
    // At 0.1 s the child removes itself, but the scene still counts its one direct child, the
    // form; at 0.2 s the form goes too. The last advance runs past the 0.5 s delay to show that
    // neither call fires.
    advance(0.1);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    advance(0.1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(gone.expired()) << "a removed node is released";
    advance(1.0);
    EXPECT_EQ(after, 0);
}

TEST_F(Actions, CallThatRemovesItsAncestorIsSafe) {
    auto form = Node::create();
    scene->addChild(form);
    auto button = Node::create();
    form->addChild(button);
    std::weak_ptr<Node> weakForm = form;
    int later = 0;
    // The callback takes out its node's parent while the node's own sequence is being stepped. The
    // step that follows must be dropped, so `later` stays 0.
    button->runAction(Sequence::create({Delay::create(0.1f), Call::createWithNode([&](Node* self) {
                                            self->getParent()->removeFromParent();
                                            // The callback's own node is still there to use.
                                            self->setPosition(1, 1);
                                        }),
                                        Call::create([&] { ++later; })}));
    // Gives up the test's pointer so that the removal decides when the form is released.
    form.reset();
    advance(1.0);
    EXPECT_TRUE(weakForm.expired());
    EXPECT_EQ(later, 0);
}

// A step started from another node's callback waits for the next frame, whichever node the
// scheduler reaches first.
TEST_F(Actions, WorkStartedDuringAFrameBeginsOnTheNext) {
    auto a = Node::create();
    auto b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    std::vector<uint64_t> fired;
    auto record = [&] { fired.push_back(stage().getFrameCount()); };
    a->runAction(RepeatForever::create(Delay::create(1.0f)));  // a is scheduled first,
    b->runAction(RepeatForever::create(Delay::create(1.0f)));  // b right after it
    a->runAction(Sequence::create(
        {Delay::create(0.1f), Call::create([&] {
             // The callback fires on frame 6, and 0.5 s is 30 more frames, hence 36 for all four.
             // If either node counted the rest of frame 6 as a first step, its entries would read
             // 35. Sequences and scheduled calls are both tried, on the node being stepped and on
             // the other one.
             a->runAction(Sequence::create({Delay::create(0.5f), Call::create(record)}));
             b->runAction(Sequence::create({Delay::create(0.5f), Call::create(record)}));
             a->scheduleOnce([&](float) { record(); }, 0.5f, "a");
             b->scheduleOnce([&](float) { record(); }, 0.5f, "b");
         })}));
    advance(1.0);
    EXPECT_EQ(fired, (std::vector<uint64_t>{36, 36, 36, 36}));
}

TEST_F(Actions, ActionsWaitWhileTheirNodeIsOffStage) {
    auto node = Node::create();
    node->runAction(MoveBy::create(0.5f, {100, 0}));
    advance(1.0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0) << "not in the running scene yet";
    scene->addChild(node);
    advance(0.25);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    // Passing false keeps the action with the detached node, so it can go on from 50 once the node
    // is back. The second spent off stage does not count towards the 0.5 s.
    node->removeFromParent(false);
    advance(1.0);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    scene->addChild(node);
    advance(0.25);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
}

TEST_F(Actions, ClonesRunLikeTheirOriginal) {
    auto original = Sequence::create({MoveBy::create(0.1f, {10, 0}), bump(),
                                      Repeat::create(RotateBy::create(0.1f, 10), 2),
                                      Ease::create(EaseType::SineOut, ScaleTo::create(0.1f, 2))});
    std::vector<std::shared_ptr<Node>> nodes;
    // The original and its clone run side by side, so any progress shared between them would show
    // as a wrong end value. The whole sequence takes 0.4 s, well within the advance.
    for (const ActionPtr& a : {ActionPtr(original), original->clone()}) {
        auto n = Node::create();
        n->setTag(0);
        scene->addChild(n);
        n->runAction(a);
        nodes.push_back(n);
    }
    advance(1.0);
    for (const auto& n : nodes) {
        EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
        EXPECT_EQ(n->getTag(), 1);
        EXPECT_NEAR(n->getRotation(), 20, 1e-4);
        EXPECT_NEAR(n->getScale(), 2, 1e-4);
    }
    // Wrappers around no action at all must still clone to an object.
    EXPECT_NE(RepeatForever::create(nullptr)->clone(), nullptr);
    EXPECT_NE(Repeat::create(nullptr, 2)->clone(), nullptr);
}

TEST_F(Actions, AnActionAlreadyRunningElsewhereIsRefused) {
    auto a = Node::create();
    auto b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    auto move = MoveBy::create(0.5f, {100, 0});
    a->runAction(move);
    // A refused action returns null and must leave the first run alone: `a` still arrives at 100
    // on time and `b` does not move.
    EXPECT_EQ(b->runAction(move), nullptr);
    advance(0.5);
    EXPECT_NEAR(a->getPositionX(), 100, 1e-3);
    EXPECT_FLOAT_EQ(b->getPositionX(), 0);
    // Once finished it may run again.
    EXPECT_EQ(b->runAction(move), move.get());
    advance(0.5);
    EXPECT_NEAR(b->getPositionX(), 100, 1e-3);
}

}  // namespace
