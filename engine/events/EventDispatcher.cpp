#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/platform/Log.h"

namespace perch {

namespace {

// The node as a weak reference; empty when it is not owned by a shared_ptr yet (for instance
// while its constructor runs), where shared_from_this would throw.
std::weak_ptr<Node> ownerOf(Node* node) {
    if (node == nullptr) {
        return {};
    }
    return std::static_pointer_cast<Node>(node->weak_from_this().lock());
}

}  // namespace

void EventDispatcher::addListener(const std::shared_ptr<TouchListener>& l, Node* node) {
    auto owner = ownerOf(node);
    if (!l || owner.expired()) {
        log("addListener: touch listener without a live node ignored");
        return;
    }
    touchListeners_.push_back(
        std::make_shared<Entry<TouchListener>>(Entry<TouchListener>{l, owner, node, false}));
}

void EventDispatcher::addListener(const std::shared_ptr<KeyListener>& l, Node* node) {
    auto owner = ownerOf(node);
    if (!l || owner.expired()) {
        log("addListener: key listener without a live node ignored");
        return;
    }
    keyListeners_.push_back(
        std::make_shared<Entry<KeyListener>>(Entry<KeyListener>{l, owner, node, false}));
}

void EventDispatcher::removeListener(const TouchListener* l) {
    for (auto& e : touchListeners_) {
        if (e->listener.get() == l) {
            e->removed = true;
        }
    }
    for (auto& e : claimed_) {
        if (e->listener.get() == l) {
            e->removed = true;
        }
    }
    prune();
}

void EventDispatcher::removeListener(const KeyListener* l) {
    for (auto& e : keyListeners_) {
        if (e->listener.get() == l) {
            e->removed = true;
        }
    }
    prune();
}

void EventDispatcher::removeListenersFor(const Node* node) {
    for (auto& e : touchListeners_) {
        if (e->raw == node) {
            e->removed = true;
        }
    }
    for (auto& e : claimed_) {
        if (e->raw == node) {
            e->removed = true;
        }
    }
    for (auto& e : keyListeners_) {
        if (e->raw == node) {
            e->removed = true;
        }
    }
    prune();
}

void EventDispatcher::clear() {
    for (auto& e : touchListeners_) {
        e->removed = true;
    }
    for (auto& e : keyListeners_) {
        e->removed = true;
    }
    claimed_.clear();
    queue_.clear();
    active_ = false;
    prune();
}

void EventDispatcher::prune() {
    if (dispatching_ > 0) {
        return;
    }
    auto dead = [](const auto& e) { return e->removed || e->node.expired(); };
    std::erase_if(touchListeners_, dead);
    std::erase_if(keyListeners_, dead);
    std::erase_if(claimed_, dead);
}

template <typename L>
EventDispatcher::EntryList<L> EventDispatcher::ordered(const EntryList<L>& entries) {
    EntryList<L> out;
    Scene* scene = Stage::current().getRunningScene();
    if (scene == nullptr || entries.empty()) {
        return out;
    }
    std::unordered_map<const Node*, size_t> rank;
    size_t next = 0;
    scene->walkDrawOrder([&](Node& n) { rank[&n] = next++; });
    for (auto& e : entries) {
        auto node = e->node.lock();
        if (e->removed || !node || !node->isRunning() || !rank.contains(node.get())) {
            continue;
        }
        out.push_back(e);
    }
    // Topmost first; among listeners of one node, the latest added first.
    std::reverse(out.begin(), out.end());
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto& a, const auto& b) { return rank[a->raw] > rank[b->raw]; });
    return out;
}

void EventDispatcher::queueTouch(TouchPhase phase, int id, Vec2 designPoint) {
    Queued q;
    q.phase = phase;
    q.id = id;
    q.point = designPoint;
    queue_.push_back(q);
}

void EventDispatcher::queueKey(bool pressed, int code) {
    Queued q;
    q.isKey = true;
    q.pressed = pressed;
    q.code = code;
    queue_.push_back(q);
}

void EventDispatcher::processQueue() {
    // Events queued while delivering wait for the next frame.
    std::deque<Queued> now;
    now.swap(queue_);
    for (const auto& q : now) {
        if (q.isKey) {
            dispatchKey(q.pressed, q.code);
        } else {
            dispatchTouch(q.phase, q.id, q.point);
        }
    }
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 p) {
    Stage::CallbackScope scope;
    ++dispatching_;
    if (phase == TouchPhase::Began) {
        if (active_) {
            --dispatching_;
            return;  // one touch at a time
        }
        touch_ = Touch{id, p, p, p};
        active_ = true;
        claimed_.clear();
        auto list = ordered(touchListeners_);
        for (auto& e : list) {
            if (e->removed || !e->listener->isEnabled() || !e->listener->onTouchBegan) {
                continue;
            }
            auto node = e->node.lock();
            if (!node || !node->isRunning()) {
                continue;
            }
            Event ev;
            ev.target_ = node.get();
            auto began = e->listener->onTouchBegan;
            if (began(touch_, ev)) {
                claimed_.push_back(e);
                if (e->listener->isSwallowTouches()) {
                    break;
                }
            }
            if (ev.isStopped()) {
                break;
            }
        }
    } else {
        if (!active_ || id != touch_.id) {
            --dispatching_;
            return;
        }
        touch_.previousLocation = touch_.location;
        touch_.location = p;
        auto list = claimed_;
        for (auto& e : list) {
            auto node = e->node.lock();
            // A claimant that has left the running scene or was switched off hears no more.
            if (e->removed || !node || !node->isRunning() || !e->listener->isEnabled()) {
                continue;
            }
            Event ev;
            ev.target_ = node.get();
            auto& cb = phase == TouchPhase::Moved   ? e->listener->onTouchMoved
                       : phase == TouchPhase::Ended ? e->listener->onTouchEnded
                                                    : e->listener->onTouchCancelled;
            if (cb) {
                auto call = cb;
                call(touch_, ev);
            }
        }
        if (phase != TouchPhase::Moved) {
            active_ = false;
            claimed_.clear();
        }
    }
    --dispatching_;
    prune();
}

void EventDispatcher::dispatchKey(bool pressed, int code) {
    Stage::CallbackScope scope;
    ++dispatching_;
    auto list = ordered(keyListeners_);
    for (auto& e : list) {
        if (e->removed || !e->listener->isEnabled()) {
            continue;
        }
        auto node = e->node.lock();
        if (!node || !node->isRunning()) {
            continue;
        }
        auto cb = pressed ? e->listener->onKeyPressed : e->listener->onKeyReleased;
        if (!cb) {
            continue;
        }
        Event ev;
        ev.target_ = node.get();
        cb(code, ev);
        if (ev.isStopped()) {
            break;
        }
    }
    --dispatching_;
    prune();
}

}  // namespace perch
