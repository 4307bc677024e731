#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Where a node is drawn in the scene, as a key that sorts like the drawing order: from the scene
// down, each node's slot among its parent's turns (the children below zero, the parent itself,
// the rest), and last the node's own turn among its children. False when the node is not drawn
// (hidden itself or through an ancestor, or not under this scene).
bool drawOrderKey(const Node& node, const Scene& scene, std::vector<uint32_t>& key) {
    key.clear();
    uint32_t own = 0;
    for (const auto& c : node.getChildren()) {
        if (c->getLocalZOrder() >= 0) {
            break;
        }
        ++own;
    }
    key.push_back(own);
    const Node* n = &node;
    while (n != &scene) {
        const Node* parent = n->getParent();
        if (!n->isVisible() || parent == nullptr) {
            return false;
        }
        const auto& siblings = parent->getChildren();
        auto at = std::find_if(siblings.begin(), siblings.end(),
                               [n](const std::shared_ptr<Node>& c) { return c.get() == n; });
        if (at == siblings.end()) {
            return false;
        }
        const auto index = static_cast<uint32_t>(at - siblings.begin());
        key.push_back(n->getLocalZOrder() < 0 ? index : index + 1);
        n = parent;
    }
    if (!scene.isVisible()) {
        return false;
    }
    std::reverse(key.begin(), key.end());
    return true;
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
    ++listenersVersion_;
}

void EventDispatcher::addListener(const std::shared_ptr<KeyListener>& l, Node* node) {
    auto owner = ownerOf(node);
    if (!l || owner.expired()) {
        log("addListener: key listener without a live node ignored");
        return;
    }
    keyListeners_.push_back(
        std::make_shared<Entry<KeyListener>>(Entry<KeyListener>{l, owner, node, false}));
    ++listenersVersion_;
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
    ++listenersVersion_;
    prune();
}

void EventDispatcher::removeListener(const KeyListener* l) {
    for (auto& e : keyListeners_) {
        if (e->listener.get() == l) {
            e->removed = true;
        }
    }
    ++listenersVersion_;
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
    ++listenersVersion_;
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
    touchOrder_ = {};
    keyOrder_ = {};
    ++listenersVersion_;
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
EventDispatcher::EntryList<L> EventDispatcher::ordered(const EntryList<L>& entries,
                                                       OrderCache<L>& cache) {
    Scene* scene = Stage::current().getRunningScene();
    if (cache.valid && cache.tree == Node::treeVersion() && cache.listeners == listenersVersion_ &&
        cache.scene == scene) {
        return cache.list;
    }
    cache.list.clear();
    cache.valid = true;
    cache.tree = Node::treeVersion();
    cache.listeners = listenersVersion_;
    cache.scene = scene;
    if (scene == nullptr || entries.empty()) {
        return cache.list;
    }
    // Only the listeners' own nodes are placed, each by its path from the scene: cheaper than
    // ranking the whole tree, which a busy board makes large.
    struct Placed {
        std::vector<uint32_t> key;
        std::shared_ptr<Entry<L>> entry;
    };
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto& e = *it;
        auto node = e->node.lock();
        if (e->removed || !node || !node->isRunning()) {
            continue;
        }
        Placed p;
        if (drawOrderKey(*node, *scene, p.key)) {
            p.entry = e;
            placed.push_back(std::move(p));
        }
    }
    // Topmost first; among listeners of one node, the latest added first (entries were taken
    // newest first and the sort is stable).
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.key > b.key; });
    cache.list.reserve(placed.size());
    for (auto& p : placed) {
        cache.list.push_back(std::move(p.entry));
    }
    return cache.list;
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
        auto list = ordered(touchListeners_, touchOrder_);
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
    auto list = ordered(keyListeners_, keyOrder_);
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
