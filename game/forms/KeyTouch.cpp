#include "forms/KeyTouch.h"

#include "engine/core/Node.h"
#include "engine/core/Stage.h"
#include "engine/events/EventDispatcher.h"

namespace {

// Not the mouse's id: a log line can tell a key's touch from a finger.
constexpr int kKeyTouchId = 7;

struct Held {
    int key = 0;
    perch::Vec2 point;
};

Held& held() {
    static Held h;
    return h;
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
    held() = {keyCode, centre};
    // At once, not queued: the key's own frame is the touch's frame, as a finger's would be.
    events.dispatchTouch(perch::TouchPhase::Began, kKeyTouchId, centre);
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
