/*
 * Checks how the stage's event system hands touches and keys to listeners attached to nodes. Each
 * test builds a small tree under the scene, attaches listeners that write to a shared log, sends
 * input and compares the log with the expected sequence. Touches go through the event queue and a
 * frame, so tree changes made between two calls are in place before the next delivery. The
 * expected logs fix who hears an event first, who claims it, and who drops out after being hidden,
 * removed or disabled.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/StageFixture.h"

using namespace perch;

namespace {

class Events : public testing_support::StageFixture {
protected:
    // A node with a touch listener that logs "<name>:<phase>" and claims when told to.
    std::shared_ptr<TouchListener> listen(Node& node, const std::string& name, bool claims = true,
                                          bool swallows = true) {
        auto l = TouchListener::create();
        l->setSwallowTouches(swallows);
        // The name and the answer are captured by value because the handler runs long after
        // listen() has returned. The returned bool decides the claim: a listener that answers
        // false here gets no moves or end for that touch.
        l->onTouchBegan = [this, name, claims](Touch&, Event&) {
            log.push_back(name + ":began");
            return claims;
        };
        l->onTouchMoved = [this, name](Touch& t, Event&) {
            log.push_back(name + ":moved " + std::to_string(static_cast<int>(t.location.x)));
        };
        l->onTouchEnded = [this, name](Touch&, Event&) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch&, Event&) { log.push_back(name + ":cancelled"); };
        // The node gives the listener its place in the order, so a test arranges priority through
        // the tree and not through the order of its listen() calls.
        stage().events().addListener(l, &node);
        return l;
    }
    std::shared_ptr<Node> child(Node& parent, const std::string& name, int z = 0) {
        auto n = Node::create();
        n->setName(name);
        parent.addChild(n, z);
        return n;
    }
    // Through the queue, one frame per event, as the platform delivers them.
    void touch(TouchPhase phase, float x = 10, int id = 0) {
        // Running a frame per event means the handlers have finished, and the log is complete,
        // when touch() returns. The y coordinate is fixed at 10, so tests vary only x.
        stage().events().queueTouch(phase, id, {x, 10});
        frames(1);
    }
    void tap() {
        touch(TouchPhase::Began);
        touch(TouchPhase::Ended);
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// One row of the table: how the front listener and its node are set up, and the log that one tap
// must leave. The back listener always claims and swallows.
struct StackCase {
    std::string name;
    bool frontClaims;
    bool frontSwallows;
    bool frontStops;  // stops propagation without claiming
    bool frontHidden;
    bool frontOffStage;
    Log expected;
};

class TouchStack : public Events, public ::testing::WithParamInterface<StackCase> {};

TEST_P(TouchStack, TopmostFirstThenWhatTheTopLetsThrough) {
    const StackCase& c = GetParam();
    auto back = child(*scene, "back", 0);
    auto front = child(*scene, "front", 1);
    listen(*back, "back");
    auto l = listen(*front, "front", c.frontClaims, c.frontSwallows);
    if (c.frontStops) {
        // Replaces the handler set by listen() on the listener already registered; its other
        // handlers stay. Returning false keeps the claim out of it, so only the stop can keep the
        // touch from the back node.
        l->onTouchBegan = [this](Touch&, Event& e) {
            log.push_back("front:began");
            e.stopPropagation();
            return false;
        };
    }
    front->setVisible(!c.frontHidden);
    if (c.frontOffStage) {
        // The local shared_ptr keeps the node alive, so its silence comes from being off the stage
        // and not from being destroyed.
        front->removeFromParent(false);
    }
    tap();
    EXPECT_EQ(log, c.expected);
}

// Swallowing counts only with a claim: in DeclinedSwallowLetsThrough the front answers false, so
// the back gets the began and, as sole claimant, the ended. In StoppedPropagation nobody claims,
// so the tap's second half logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TouchStack,
    ::testing::Values(
        StackCase{
            "SwallowingClaim", true, true, false, false, false, {"front:began", "front:ended"}},
        StackCase{"SharedClaim",
                  true,
                  false,
                  false,
                  false,
                  false,
                  {"front:began", "back:began", "front:ended", "back:ended"}},
        StackCase{"DeclinedSwallowLetsThrough",
                  false,
                  true,
                  false,
                  false,
                  false,
                  {"front:began", "back:began", "back:ended"}},
        StackCase{"StoppedPropagation", false, false, true, false, false, {"front:began"}},
        StackCase{
            "HiddenTopTakesNoPart", true, true, false, true, false, {"back:began", "back:ended"}},
        StackCase{"OffStageTopTakesNoPart",
                  true,
                  true,
                  false,
                  false,
                  true,
                  {"back:began", "back:ended"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Events, PriorityFollowsTheDrawingOrder) {
    // Drawn: under (z -1 of a), a, a.top (z 5), b, c; c and b are equal z, c arrived later.
    auto a = child(*scene, "a", 0);
    auto under = child(*a, "under", -1);
    auto top = child(*a, "top", 5);
    auto b = child(*scene, "b", 1);
    auto c = child(*scene, "c", 1);
    // None of these swallow, so all five log. Simply reversing this registration order would put
    // "under" before "a"; the expected log has them the other way round, as "under" is drawn
    // beneath its parent.
    for (Node* n : {a.get(), under.get(), top.get(), b.get(), c.get()}) {
        listen(*n, n->getName(), true, false);
    }
    touch(TouchPhase::Began);
    EXPECT_EQ(log, (Log{"c:began", "b:began", "top:began", "a:began", "under:began"}));
}

// The order is worked out once and kept while the tree stands still: every kind of change
// between two touches must show in the second.
TEST_F(Events, TheOrderFollowsEveryTreeChangeBetweenTouches) {
    struct Case {
        const char* name;
        std::function<void(Node& a, Node& b, Node& inner)> change;
        Log expected;
    };
    // Touch order is the reverse of drawing order. For "raise", a at z 5 passes b at z 1 and takes
    // its child along, which gives inner, a, b. For "sink child", inner at z -1 is drawn before
    // its parent and so comes after it.
    const Case cases[] = {
        {"nothing", [](Node&, Node&, Node&) {}, {"b:began", "inner:began", "a:began"}},
        {"raise",
         [](Node& a, Node&, Node&) { a.setLocalZOrder(5); },
         {"inner:began", "a:began", "b:began"}},
        {"sink child",
         [](Node&, Node&, Node& inner) { inner.setLocalZOrder(-1); },
         {"b:began", "a:began", "inner:began"}},
        {"hide", [](Node&, Node& b, Node&) { b.setVisible(false); }, {"inner:began", "a:began"}},
        {"hide parent", [](Node& a, Node&, Node&) { a.setVisible(false); }, {"b:began"}},
        {"remove", [](Node&, Node& b, Node&) { b.removeFromParent(); }, {"inner:began", "a:began"}},
        {"move under another parent",
         [](Node& a, Node& b, Node& inner) {
             // The lambda has only a reference, so self() supplies the shared_ptr for addChild.
             // The listener must survive the move: inner is now drawn on top of b and hears the
             // touch first.
             auto keep = inner.self();
             inner.removeFromParent(false);
             b.addChild(keep);
             (void)a;
         },
         {"inner:began", "b:began", "a:began"}},
        // A node without listeners or children changes no order, wherever it comes or goes.
        {"plain leaves come and go",
         [](Node& a, Node& b, Node& inner) {
             auto leaf = Node::create();
             inner.addChild(leaf, -3);
             auto other = Node::create();
             b.addChild(other);
             other->removeFromParent();
             leaf->setVisible(false);
             (void)a;
         },
         {"b:began", "inner:began", "a:began"}},
        // Its first listener puts it in its place in the drawing order.
        {"a leaf starts listening",
         [this](Node& a, Node&, Node&) {
             // At z 2 the leaf is drawn above inner at z 1 but still inside a, so it comes after b
             // and before inner.
             auto leaf = Node::create();
             leaf->setName("leaf");
             a.addChild(leaf, 2);
             listen(*leaf, "leaf", true, false);
         },
         {"b:began", "leaf:began", "inner:began", "a:began"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the nodes of the previous case, whose listeners would otherwise add to this log.
        scene->removeAllChildren();
        auto a = child(*scene, "a", 0);
        auto inner = child(*a, "inner", 1);
        auto b = child(*scene, "b", 1);
        for (Node* n : {a.get(), inner.get(), b.get()}) {
            listen(*n, n->getName(), true, false);
        }
        // This tap makes the order be worked out before the change. Without it the next touch
        // would compute it for the first time, and a stale order could not show up.
        tap();
        log.clear();
        c.change(*a, *b, *inner);
        touch(TouchPhase::Began);
        EXPECT_EQ(log, c.expected);
        // Ends the claimed touch so that the next case starts with none active.
        touch(TouchPhase::Ended);
        log.clear();
    }
    // Shown again, a hidden node takes touches again.
    auto again = child(*scene, "again", 9);
    listen(*again, "again", true, false);
    again->setVisible(false);
    tap();
    log.clear();
    again->setVisible(true);
    touch(TouchPhase::Began);
    // front() on an empty vector is undefined, so the test must stop here if nothing was logged.
    // Only the first entry is compared because the last case's nodes are still in the scene and
    // log as well.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "again:began");
}

TEST_F(Events, TheLatestListenerOfANodeComesFirst) {
    auto n = child(*scene, "n");
    listen(*n, "first", true, false);
    listen(*n, "second", true, false);
    touch(TouchPhase::Began);
    EXPECT_EQ(log, (Log{"second:began", "first:began"}));
}

TEST_F(Events, AClaimedTouchGetsItsMovesAndEnd) {
    auto back = child(*scene, "back", 0);
    auto front = child(*scene, "front", 1);
    listen(*back, "back", true, true);
    auto l = listen(*front, "front", true, true);
    Touch last;
    // Copies the touch at each move, so after the loop of events it holds the state of the last
    // one: start 10, previous 20, current 35.
    l->onTouchMoved = [&](Touch& t, Event&) {
        last = t;
        log.push_back("front:moved " + std::to_string(static_cast<int>(t.location.x)));
    };
    touch(TouchPhase::Began, 10);
    touch(TouchPhase::Moved, 20);
    touch(TouchPhase::Moved, 35);
    touch(TouchPhase::Ended, 35);
    EXPECT_EQ(log, (Log{"front:began", "front:moved 20", "front:moved 35", "front:ended"}));
    EXPECT_EQ(last.startLocation, Vec2(10, 10));
    EXPECT_EQ(last.previousLocation, Vec2(20, 10));
    EXPECT_EQ(last.location, Vec2(35, 10));
    log.clear();
    touch(TouchPhase::Began);
    touch(TouchPhase::Cancelled);
    EXPECT_EQ(log, (Log{"front:began", "front:cancelled"}));
}

TEST_F(Events, OneTouchAtATime) {
    auto n = child(*scene, "n");
    listen(*n, "n");
    touch(TouchPhase::Began, 10, 0);
    // Touch 1 begins while touch 0 is claimed, so it is ignored along with its later move and end.
    // Once touch 0 has ended, the same id can begin again, and it is left unfinished for the check
    // of hasActiveTouch().
    touch(TouchPhase::Began, 50, 1);
    touch(TouchPhase::Moved, 60, 1);
    touch(TouchPhase::Ended, 60, 1);
    touch(TouchPhase::Moved, 15, 0);
    touch(TouchPhase::Ended, 15, 0);
    touch(TouchPhase::Began, 50, 1);
    EXPECT_EQ(log, (Log{"n:began", "n:moved 15", "n:ended", "n:began"}));
    EXPECT_TRUE(stage().events().hasActiveTouch());
}

TEST_F(Events, AClaimantThatLeavesTheStageHearsNoMore) {
    auto n = child(*scene, "n");
    listen(*n, "n");
    touch(TouchPhase::Began);
    // The claim goes with the node's place on the stage: no cancelled is logged either, although
    // the test still holds the node.
    n->removeFromParent();
    touch(TouchPhase::Moved, 20);
    touch(TouchPhase::Ended);
    EXPECT_EQ(log, (Log{"n:began"}));
    EXPECT_FALSE(stage().events().hasActiveTouch());
}

TEST_F(Events, ListenersRemovedOrDisabledDuringDeliveryAreSkipped) {
    auto back = child(*scene, "back", 0);
    auto mid = child(*scene, "mid", 1);
    auto front = child(*scene, "front", 2);
    auto backL = listen(*back, "back", true, false);
    auto midL = listen(*mid, "mid", true, false);
    auto frontL = listen(*front, "front", true, false);
    // Front is asked first and does not swallow, so the touch would go on to mid and back.
    // Changing both listeners from inside the handler tests that delivery notices changes made
    // while it is under way.
    frontL->onTouchBegan = [&](Touch&, Event&) {
        log.push_back("front:began");
        stage().events().removeListener(backL.get());
        midL->setEnabled(false);
        return true;
    };
    tap();
    EXPECT_EQ(log, (Log{"front:began", "front:ended"}));
    log.clear();
    // Mid is enabled again while back stays removed, so once front's listeners are gone mid is the
    // only one left to answer.
    midL->setEnabled(true);
    stage().events().removeListenersFor(front.get());
    tap();
    EXPECT_EQ(log, (Log{"mid:began", "mid:ended"}));
}

TEST_F(Events, AListenerOfADestroyedNodeIsDropped) {
    auto n = child(*scene, "n");
    listen(*n, "n");
    n->removeFromParent();
    // Drops the last owner after the parent has let go, so the node is gone before the tap.
    n.reset();
    tap();
    EXPECT_TRUE(log.empty());
}

TEST_F(Events, AListenerNeedsANodeOwnedBySharedPtr) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    Node loose;  // as inside a constructor: no shared owner yet
    listen(loose, "loose");
    stage().events().addListener(KeyListener::create(), &loose);
    // The node is valid here and the listener is null. Together with the two calls on the loose
    // node this makes the three log lines expected below.
    stage().events().addListener(std::shared_ptr<TouchListener>(), scene.get());
    resetLogSink();
    EXPECT_EQ(lines.size(), 3u);
    tap();
    EXPECT_TRUE(log.empty());
}

TEST_F(Events, KeysGoTopmostFirstUntilStopped) {
    EXPECT_EQ(KEY_BACK, 6);
    auto back = child(*scene, "back", 0);
    auto front = child(*scene, "front", 1);
    auto hidden = child(*scene, "hidden", 2);
    hidden->setVisible(false);
    bool stop = true;
    auto listenKeys = [&](Node& n, bool stops) {
        auto k = KeyListener::create();
        const std::string name = n.getName();
        // Name and stops are copied because they end with listenKeys; stop is held by reference,
        // so changing it later alters handlers already registered.
        k->onKeyPressed = [&, name, stops](int code, Event& e) {
            log.push_back(name + ":down " + std::to_string(code));
            if (stops && stop) {
                e.stopPropagation();
            }
        };
        k->onKeyReleased = [&, name](int code, Event&) {
            log.push_back(name + ":up " + std::to_string(code));
        };
        stage().events().addListener(k, &n);
    };
    listenKeys(*back, false);
    listenKeys(*front, true);
    listenKeys(*hidden, false);
    // Both keys wait in the queue and one frame delivers them in order. Stopping the press does
    // not carry over to the release, which still reaches back.
    stage().events().queueKey(true, KEY_BACK);
    stage().events().queueKey(false, KEY_BACK);
    frames(1);
    EXPECT_EQ(log, (Log{"front:down 6", "front:up 6", "back:up 6"}));
    log.clear();
    stop = false;
    // Called directly, so the handlers have run without a frame when the log is compared.
    stage().events().dispatchKey(true, KEY_MENU);
    EXPECT_EQ(log, (Log{"front:down 15", "back:down 15"}));
}

}  // namespace
