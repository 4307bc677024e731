#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Renderer.h"
#include "engine/events/NotificationCenter.h"
#include "support/StageFixture.h"

using namespace perch;

namespace {

// Writes into the same log as the test's callbacks, so the place of "draw" in the vector shows
// when drawing happened relative to them. It holds the log by reference, so the log must be
// declared before the renderer.
class LoggingRenderer : public Renderer {
public:
    explicit LoggingRenderer(std::vector<std::string>& log) : log_(log) {}
    void beginFrame(const perch::Size& designSize) override {
        log_.push_back("draw");
        design = designSize;
    }
    perch::Size design;
    void endFrame() override {}
    void drawTriangles(const Texture*, const Vertex*, int, const int*, int, BlendMode) override {}

private:
    std::vector<std::string>& log_;
};

class Stages : public testing_support::StageFixture {
protected:
    // The renderers are locals of the test bodies and are gone by now, so the stage must drop its
    // pointer before the base class tears anything down.
    void TearDown() override {
        stage().setRenderer(nullptr);
        StageFixture::TearDown();
    }
};

TEST_F(Stages, ATickDeliversInputThenTimersThenActionsThenDraws) {
    std::vector<std::string> log;
    LoggingRenderer renderer(log);
    stage().setRenderer(&renderer);
    auto node = Node::create();
    scene->addChild(node);
    auto touch = TouchListener::create();
    touch->onTouchBegan = [&](Touch&, Event&) {
        log.push_back("input");
        return false;
    };
    stage().events().addListener(touch, node.get());
    // The action is started before the timer is scheduled, yet the timer is expected first: the
    // order comes from the frame's phases, not from the order of registration.
    node->runAction(Call::create([&] { log.push_back("action"); }));
    node->scheduleOnce([&](float) { log.push_back("timer"); }, 0, "t");
    // Queueing only stores the touch; the handler runs at the start of the next frame, which is
    // why the log is still empty below.
    stage().events().queueTouch(TouchPhase::Began, 0, {1, 1});
    EXPECT_TRUE(log.empty()) << "input waits for the frame";
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"input", "timer", "action", "draw"}));
}

TEST_F(Stages, AnUpdateIsAFrameWithoutItsPictureAndTheDrawGetsTheDesignSize) {
    std::vector<std::string> log;
    LoggingRenderer renderer(log);
    stage().setRenderer(&renderer);
    // Kept so that the last line can put the size back; the test changes it on the stage itself.
    const perch::Size previous = stage().getWinSize();
    stage().setDesignResolution({480, 720});
    auto node = Node::create();
    scene->addChild(node);
    node->scheduleOnce([&](float) { log.push_back("timer"); }, 0, "t");
    const uint64_t before = stage().getFrameCount();
    // Runs the timers and counts the frame but leaves the renderer alone; the separate draw() adds
    // the picture.
    stage().update(1.0f / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"timer"}));
    EXPECT_EQ(stage().getFrameCount(), before + 1);
    stage().draw();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "draw"}));
    EXPECT_EQ(renderer.design, (perch::Size{480, 720}));
    stage().setDesignResolution(previous);
}

TEST_F(Stages, AStoppedFrameLoopAdvancesNothing) {
    std::vector<std::string> log;
    LoggingRenderer renderer(log);
    stage().setRenderer(&renderer);
    auto node = Node::create();
    scene->addChild(node);
    int timer = 0;
    node->schedule([&](float) { ++timer; }, "t");
    // 60 units in one second, so 30 frames bring the node to 30 and another 30 to 60. The
    // comparisons allow 1e-3 for rounding in the summed steps.
    node->runAction(MoveBy::create(1.0f, {60, 0}));
    auto keys = KeyListener::create();
    int presses = 0;
    keys->onKeyPressed = [&](int, Event&) { ++presses; };
    stage().events().addListener(keys, node.get());
    frames(30);
    stage().stopAnimation();
    EXPECT_FALSE(stage().isAnimating());
    // Drops the 30 draws made so far, so the later checks count only draws after the stop: none
    // while stopped, then 30.
    log.clear();
    // Queued while no frame runs, so it has to wait through the 60 stopped frames and arrive
    // exactly once after the restart.
    stage().events().queueKey(true, KEY_BACK);
    frames(60);
    EXPECT_EQ(timer, 30);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(stage().getFrameCount(), 30u);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(log.empty());
    stage().startAnimation();
    frames(30);
    EXPECT_EQ(timer, 60);
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
    EXPECT_EQ(presses, 1) << "input held while stopped arrives afterwards";
    EXPECT_EQ(log.size(), 30u);
}

TEST_F(Stages, EndingStopsTheLoopAndTellsTheOwnerOnce) {
    int ends = 0;
    stage().setEndHandler([&] { ++ends; });
    auto node = Node::create();
    scene->addChild(node);
    int timer = 0;
    node->schedule([&](float) { ++timer; }, "t");
    // The delay of 0.1 s ends on frame 6. Timers run before actions, so the sixth timer call is
    // already counted when end() is called, and the other 54 frames of the second add none.
    node->runAction(Sequence::create({Delay::create(0.1f), Call::create([&] { stage().end(); })}));
    advance(1.0);
    EXPECT_TRUE(stage().hasEnded());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(timer, 6);
    // Unlike after stopAnimation(), starting again must not revive the loop once the stage has
    // ended.
    stage().startAnimation();
    advance(1.0);
    EXPECT_EQ(timer, 6) << "an ended stage never ticks again";
}

// The case the game relies on: a button's delayed step replaces the scene, while another
// delayed step of the old scene is still pending.
TEST_F(Stages, ReplaceSceneFromInsideACall) {
    // Weak, so the test can see the scene go without keeping it alive.
    std::weak_ptr<Scene> oldScene = scene;
    auto form = Node::create();
    auto button = Node::create();
    form->addChild(button);
    scene->addChild(form);
    std::weak_ptr<Node> weakForm = form;
    int pending = 0, after = 0;
    // Both pending steps, at 0.5 s and 0.4 s, fall after the swap at 0.2 s, so neither may ever
    // count.
    form->runAction(Sequence::create({Delay::create(0.5f), Call::create([&] { ++pending; })}));
    form->schedule([&](float) { ++pending; }, 0.4f, "timer");
    auto next = Scene::create();
    int nextFrames = 0;
    bool aliveDuringCallback = false;
    button->runAction(Sequence::create({Delay::create(0.2f), Call::createWithNode([&](Node* self) {
                                            // The stage is the last owner of the old scene here,
                                            // so it has to keep the scene until this callback has
                                            // returned.
                                            stage().replaceScene(next);
                                            // The rest of this callback still runs on the old
                                            // scene's objects.
                                            aliveDuringCallback =
                                                !oldScene.expired() && !weakForm.expired();
                                            // Reaches the form through the button's parent
                                            // pointer, which is valid only while the old tree is
                                            // still held.
                                            self->getParent()->setTag(9);
                                        }),
                                        Call::create([&] { ++after; })}));
    // Scheduled before the scene runs, so it starts counting only once the scene is on stage.
    next->schedule([&](float) { ++nextFrames; }, "count");
    // Gives up the test's own references, leaving the form to its scene and the scene to the
    // stage. The button stays held on purpose or not, its remaining sequence step must still be
    // dropped, as the check on the after counter shows.
    form.reset();
    scene.reset();
    advance(0.2);
    EXPECT_TRUE(aliveDuringCallback);
    EXPECT_EQ(stage().getRunningScene(), next.get());
    EXPECT_TRUE(oldScene.expired()) << "released once the frame is done with it";
    EXPECT_TRUE(weakForm.expired());
    advance(2.0);
    EXPECT_EQ(pending, 0) << "pending steps of the old scene die with it";
    EXPECT_EQ(after, 0);
    // Two seconds are 120 frames. The frame of the swap adds none, since its timers had run before
    // the action that replaced the scene.
    EXPECT_EQ(nextFrames, 120);
}

TEST_F(Stages, ReplaceSceneFromATouchKeepsTheOldFormUntilTheHandlerReturns) {
    auto form = Node::create();
    auto button = Node::create();
    form->addChild(button);
    scene->addChild(form);
    std::weak_ptr<Node> weakForm = form;
    std::weak_ptr<Scene> oldScene = scene;
    // From here only the tree owns the form and only the stage owns the scene, so the swap inside
    // the handler would free both if nothing held them until it returns.
    form.reset();
    scene.reset();
    auto listener = TouchListener::create();
    bool formAlive = false;
    listener->onTouchBegan = [&](Touch&, Event&) {
        stage().replaceScene(Scene::create());
        formAlive = !weakForm.expired();
        return true;
    };
    stage().events().addListener(listener, button.get());
    button.reset();
    // Dispatches at once instead of queueing, so the handler runs outside a frame and the old
    // scene must be gone when this call returns.
    stage().events().dispatchTouch(TouchPhase::Began, 0, {10, 10});
    EXPECT_TRUE(formAlive);
    EXPECT_TRUE(weakForm.expired());
    EXPECT_TRUE(oldScene.expired());
    // Ends the touch that the handler accepted, though the node its listener was attached to is no
    // longer in a running scene. Nothing is asserted; the call only has to get through.
    stage().events().dispatchTouch(TouchPhase::Ended, 0, {10, 10});
}

// No frame runs in this test, so the release cannot wait for the end of one: the old scene must
// outlast the observer and be gone once postNotification() returns.
TEST_F(Stages, ReplaceSceneFromAnObserverOutsideAFrame) {
    std::weak_ptr<Scene> oldScene = scene;
    bool aliveInObserver = false;
    NotificationCenter::instance().addObserver(this, "ENotify_Exit_Game", [&](Object*) {
        stage().replaceScene(Scene::create());
        aliveInObserver = !oldScene.expired();
    });
    scene.reset();
    NotificationCenter::instance().postNotification("ENotify_Exit_Game");
    EXPECT_TRUE(aliveInObserver);
    EXPECT_TRUE(oldScene.expired());
}

// With no callback on the stack there is nothing to protect, so the scene is freed inside
// replaceScene() itself and its step due at 0.1 s never fires.
TEST_F(Stages, ReplaceSceneOutsideAnyCallbackReleasesAtOnce) {
    std::weak_ptr<Scene> oldScene = scene;
    auto node = Node::create();
    scene->addChild(node);
    int fired = 0;
    node->runAction(Sequence::create({Delay::create(0.1f), Call::create([&] { ++fired; })}));
    node.reset();
    scene.reset();
    auto next = Scene::create();
    stage().replaceScene(next);
    EXPECT_TRUE(oldScene.expired());
    EXPECT_TRUE(next->isRunning());
    advance(1.0);
    EXPECT_EQ(fired, 0);
}

TEST_F(Stages, AKeptSceneCanRunAgain) {
    // A second strong reference keeps the scene alive while another one runs.
    auto first = scene;
    auto node = Node::create();
    first->addChild(node);
    int timer = 0;
    node->schedule([&](float) { ++timer; }, "t");
    auto second = Scene::create();
    stage().replaceScene(second);
    EXPECT_FALSE(node->isRunning());
    advance(0.5);
    stage().replaceScene(first);
    EXPECT_TRUE(node->isRunning());
    node->schedule([&](float) { ++timer; }, "t");  // cleanup dropped the old one
    frames(2);
    // Two frames give two calls; the 30 frames spent off stage gave none.
    EXPECT_EQ(timer, 2);
}

}  // namespace

namespace {

// A node whose entry forgets the base class: it never runs, so its timer never fires.
class ForgetfulNode : public Node {
public:
    void onEnter() override {}
};

// Counts the faults that contain the text, each once however often it occurs there. One fault can
// match several searches, as the checks for a node's name and for its kind of fault do.
size_t countContaining(const std::vector<std::string>& faults, const std::string& what) {
    size_t n = 0;
    for (const auto& f : faults) {
        n += f.find(what) != std::string::npos ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST_F(Stages, AHealthyTreeWithTimersActionsAndReorderedChildrenPassesTheChecks) {
    auto parent = Node::create();
    scene->addChild(parent, 2);
    // Takes in a negative order and a repeated one, so sorting has to cope with ties.
    for (int z : {3, -1, 3, 0}) {
        auto child = Node::create();
        parent->addChild(child, z);
        child->schedule([](float) {}, 0.5f, "beat");
    }
    parent->getChildren()[0]->setLocalZOrder(5);
    parent->runAction(Delay::create(1.0f));
    // 15 frames, so the 0.5 s timers and the 1 s delay are all still pending at the first check.
    advance(0.25);
    EXPECT_EQ(stage().validate(), std::vector<std::string>{});
    // Work that ended leaves the scheduler, and that too is sound.
    advance(2.0);
    // The children's timers repeat without end, so they leave the scheduler only through this
    // cleanup.
    parent->removeAllChildren(true);
    advance(0.1);
    EXPECT_EQ(stage().validate(), std::vector<std::string>{});
}

TEST_F(Stages, ANodeThatNeverEnteredIsReportedWithItsStrandedTimer) {
    // Built with make_shared because Node::create() would make a plain Node that enters properly.
    auto node = std::make_shared<ForgetfulNode>();
    node->setName("forgetful");
    node->schedule([](float) {}, 0, "beat");
    scene->addChild(node);
    const auto faults = stage().validate();
    // Two faults name the node: one because it is not running, one because its timer is missing
    // from the scheduler.
    EXPECT_EQ(countContaining(faults, "forgetful"), 2u) << testing::PrintToString(faults);
    EXPECT_EQ(countContaining(faults, "not running"), 1u);
    EXPECT_EQ(countContaining(faults, "scheduler does not hold"), 1u);
}

TEST_F(Stages, AddedChecksRunWithTheStagesUntilRemovedOrReset) {
    int runs = 0;
    stage().addCheck("a", [&](std::vector<std::string>& faults) {
        ++runs;
        faults.push_back("a is broken");
    });
    // The same key replaces the check.
    stage().addCheck("a", [&](std::vector<std::string>& faults) {
        runs += 10;
        faults.push_back("a is still broken");
    });
    stage().addCheck("b", [&](std::vector<std::string>&) { ++runs; });
    EXPECT_EQ(stage().validate(), std::vector<std::string>{"a is still broken"});
    // The replaced "a" adds 10 and "b" adds 1. Had the first "a" survived, the sum would be 12.
    EXPECT_EQ(runs, 11);
    stage().removeCheck("a");
    EXPECT_EQ(stage().validate(), std::vector<std::string>{});
    EXPECT_EQ(runs, 12);
    // Drops "b" as well, so the count stays at 12.
    stage().reset();
    EXPECT_EQ(stage().validate(), std::vector<std::string>{});
    EXPECT_EQ(runs, 12);
}

#ifdef BRAMBLE_VALIDATE
TEST_F(Stages, AValidatingBuildStopsAtTheFirstUpdateThatBreaksARule) {
#ifdef BRAMBLE_TESTS_EMULATED
    // An emulated program cannot exec itself again; a plain fork runs the same statement.
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    // This style runs the test program afresh for the child process instead of continuing from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    stage().addCheck("broken", [](std::vector<std::string>& faults) {
        faults.push_back("the test's rule is broken");
    });
    // The update runs in a child process, so the parent's stage does not advance. The pattern
    // takes any frame number and is matched against the child's error output.
    EXPECT_DEATH(stage().update(1.0f / 60), "validate: frame [0-9]+: the test's rule is broken");
}
#endif
