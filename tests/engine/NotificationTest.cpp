/*
 * Checks how the notification center delivers posts, mainly when callbacks change the list of
 * observers while a post is under way. An observation is identified by a target address and a
 * name, and callbacks append to a log whose order the tests compare. Removals take effect at once,
 * even for observers still waiting in the current post, while additions wait for the next post.
 * The center is one shared instance, so it is cleared before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/events/NotificationCenter.h"

using namespace perch;

namespace {

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { center().clear(); }
    // Callbacks capture the fixture and test locals by reference, so they must be gone before
    // another test can post to them.
    void TearDown() override { center().clear(); }
    static NotificationCenter& center() { return NotificationCenter::instance(); }
    std::vector<std::string> log;
    int a = 0, b = 0, c = 0;  // distinct addresses to observe as
};

// The first post carries an Integer, so a records 7 and b records 1 for a non-null object. The
// second carries none: the cast of null yields null and a records -1, while b records 0. The
// observer of the other name would add 99 if it were reached.
TEST_F(Notifications, PostCarriesTheObjectToEveryObserverOfTheName) {
    std::vector<int> seen;
    center().addObserver(&a, "ENotify_Player_Reward", [&](Object* o) {
        auto* n = dynamic_cast<Integer*>(o);
        seen.push_back(n != nullptr ? n->getValue() : -1);
    });
    center().addObserver(&b, "ENotify_Player_Reward",
                         [&](Object* o) { seen.push_back(o == nullptr ? 0 : 1); });
    center().addObserver(&c, "ENotify_Refresh", [&](Object*) { seen.push_back(99); });
    auto seven = Integer::create(7);
    center().postNotification("ENotify_Player_Reward", seven.get());
    center().postNotification("ENotify_Player_Reward");
    EXPECT_EQ(seen, (std::vector<int>{7, 1, -1, 0}));
    EXPECT_EQ(center().observerCount("ENotify_Player_Reward"), 2u);
}

// The same target and name count once however often they are added, so a single removal is enough
// to end the calls.
TEST_F(Notifications, ObservingTwiceIsOneObservation) {
    int calls = 0;
    center().addObserver(&a, "n", [&](Object*) { ++calls; });
    center().addObserver(&a, "n", [&](Object*) { ++calls; });
    center().postNotification("n");
    EXPECT_EQ(calls, 1);
    center().removeObserver(&a, "n");
    center().postNotification("n");
    EXPECT_EQ(calls, 1);
}

// In the first post a removes itself and c, so b still runs but c is skipped although its turn had
// not come. The callback goes on using its captures after removing itself, so it must stay alive
// until it returns.
TEST_F(Notifications, AnObserverMayRemoveItselfOrAnotherDuringAPost) {
    center().addObserver(&a, "n", [&](Object*) {
        log.push_back("a");
        center().removeObserver(&a, "n");
        center().removeObserver(&c, "n");
    });
    center().addObserver(&b, "n", [&](Object*) { log.push_back("b"); });
    center().addObserver(&c, "n", [&](Object*) { log.push_back("c"); });
    center().postNotification("n");
    center().postNotification("n");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
}

// The return value counts the observations removed across names, here b's two. One of them was
// still due in the current post and must not run.
TEST_F(Notifications, RemovingEveryObservationOfATargetDuringAPost) {
    center().addObserver(&a, "n", [&](Object*) {
        log.push_back("a");
        EXPECT_EQ(center().removeAllObservers(&b), 2);
    });
    center().addObserver(&b, "n", [&](Object*) { log.push_back("b"); });
    center().addObserver(&b, "other", [&](Object*) { log.push_back("b other"); });
    center().postNotification("n");
    center().postNotification("other");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

// The second post makes a add b again. That pair is already registered, so b runs once in that
// post.
TEST_F(Notifications, ObserversAddedDuringAPostWaitForTheNext) {
    center().addObserver(&a, "n", [&](Object*) {
        log.push_back("a");
        center().addObserver(&b, "n", [&](Object*) { log.push_back("b"); });
    });
    center().postNotification("n");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    center().postNotification("n");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b"}));
}

// The inner post removes c from the outer one while the outer is still in progress, and c must be
// skipped once control returns there. The second outer post finds only a, and its inner post has
// no observers left, so the log gains just one more entry.
TEST_F(Notifications, NestedPostsAndRemovalAcrossThem) {
    center().addObserver(&a, "outer", [&](Object*) {
        log.push_back("outer a");
        center().postNotification("inner");
    });
    center().addObserver(&b, "inner", [&](Object*) {
        log.push_back("inner b");
        center().removeObserver(&c, "outer");
        center().removeObserver(&b, "inner");
    });
    center().addObserver(&c, "outer", [&](Object*) { log.push_back("outer c"); });
    center().postNotification("outer");
    center().postNotification("outer");
    EXPECT_EQ(log, (std::vector<std::string>{"outer a", "inner b", "outer a"}));
    EXPECT_EQ(center().observerCount("outer"), 1u);
    EXPECT_EQ(center().observerCount("inner"), 0u);
}

// A null callback is not stored, so the post has nothing empty to call.
TEST_F(Notifications, AnEmptyCallbackIsNotAnObserver) {
    center().addObserver(&a, "n", nullptr);
    EXPECT_EQ(center().observerCount("n"), 0u);
    center().postNotification("n");
}

// Clearing inside a callback also drops observers still waiting in the same post, so b does not
// run.
TEST_F(Notifications, ClearingDuringAPostStopsIt) {
    center().addObserver(&a, "n", [&](Object*) {
        log.push_back("a");
        center().clear();
    });
    center().addObserver(&b, "n", [&](Object*) { log.push_back("b"); });
    center().postNotification("n");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(center().observerCount("n"), 0u);
}

}  // namespace
