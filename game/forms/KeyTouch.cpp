#include "forms/KeyTouch.h"

#include <memory>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"

namespace {

// Not the mouse's id: a log line can tell a key's touch from a finger.
constexpr int kKeyTouchId = 7;

// Checks every frame, on the running scene, that the node a key's touch began on is still there.
constexpr const char* kWatchKey = "key_touch.watch";

struct Held {
    int key = 0;
    perch::Vec2 point;
    std::weak_ptr<const perch::Node> node;
};

Held& held() {
    static Held h;
    return h;
}

// A key's touch ends with the node it began on: whatever swallows the key's release then (a
// video over the screen, a scene change) must not leave a touch down that refuses every other.
void watch(float /*dt*/) {
    auto node = held().node.lock();
    if (held().key != 0 && node != nullptr && node->isRunning() && node->isVisibleInTree()) {
        return;
    }
    if (perch::Scene* scene = perch::Stage::current().getRunningScene()) {
        scene->unschedule(kWatchKey);
    }
    if (held().key != 0) {
        const perch::Vec2 point = held().point;
        held() = {};
        perch::Stage::current().events().dispatchTouch(perch::TouchPhase::Cancelled, kKeyTouchId,
                                                       point);
    }
}

}  // namespace

namespace KeyTouch {

bool press(int keyCode, const perch::Node* node) {
    perch::EventDispatcher& events = perch::Stage::current().events();
    // A held touch that something else ended (a mouse button let go over it) holds no more.
    if (held().key != 0 && !events.hasActiveTouch()) {
        held() = {};
    }
    if (node == nullptr || !node->isVisibleInTree() || held().key != 0 || events.hasActiveTouch()) {
        return false;
    }
    const perch::Size& s = node->getContentSize();
    const perch::Vec2 centre = node->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    held() = {keyCode, centre,
              std::static_pointer_cast<const perch::Node>(node->shared_from_this())};
    // At once, not queued: the key's own frame is the touch's frame, as a finger's would be.
    events.dispatchTouch(perch::TouchPhase::Began, kKeyTouchId, centre);
    if (perch::Scene* scene = perch::Stage::current().getRunningScene()) {
        scene->schedule(watch, kWatchKey);
    }
    return true;
}

bool release(int keyCode) {
    if (held().key == 0 || held().key != keyCode) {
        return false;
    }
    const perch::Vec2 point = held().point;
    held() = {};
    perch::Stage::current().events().dispatchTouch(perch::TouchPhase::Ended, kKeyTouchId, point);
    return true;
}

int heldKey() {
    return held().key;
}

void forget() {
    held() = {};
}

}  // namespace KeyTouch
