/*
 * Delivers touch, key and wheel input to listeners attached to nodes, the topmost drawn node
 * first. The queue functions only store events; processQueue() later passes them in order to the
 * dispatch functions, which take their walking order from ordered(). A touch is searched for once,
 * when it begins: the listeners that claim it are kept in claimed_ and get its later phases
 * directly. Removing a listener only marks its entry, and prune() erases marked entries once no
 * touch or key delivery is running. Code that adds or removes entries must also raise
 * listenersVersion_, or ordered() goes on returning a stale list.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

namespace perch {

namespace {

// The node as a weak reference; empty when it is not owned by a shared_ptr yet (for instance
// while its constructor runs), where shared_from_this would throw.
std::weak_ptr<Node> ownerOf(Node* node) {
    if (node == nullptr) {
        return {};
    }
    // lock() gives an empty pointer instead of throwing, and the cast keeps it empty, so callers
    // see such a node as expired().
    return std::static_pointer_cast<Node>(node->weak_from_this().lock());
}

}  // namespace

void EventDispatcher::addListener(const std::shared_ptr<TouchListener>& l, Node* node) {
    auto owner = ownerOf(node);
    if (!l || owner.expired()) {
        log("addListener: touch listener without a live node ignored");
        return;
    }
    // The weak reference tells whether the node still lives; the raw pointer serves for comparing
    // identity. Nothing checks for duplicates: a listener added twice is offered each event twice,
    // and removing it marks both entries.
    touchListeners_.push_back(
        std::make_shared<Entry<TouchListener>>(Entry<TouchListener>{l, owner, node, false}));
    // The tree walk in ordered() looks up listeners only on nodes marked here, so without the mark
    // this one would not be found.
    node->markListened();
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
    node->markListened();
    ++listenersVersion_;
}

void EventDispatcher::removeListener(const TouchListener* l) {
    for (auto& e : touchListeners_) {
        if (e->listener.get() == l) {
            e->removed = true;
        }
    }
    // Claimed entries are the same shared objects as in touchListeners_, so a mark stops the rest
    // of a touch already claimed.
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
    // Can be emptied in the middle of a delivery because dispatchTouch walks its own copy. With
    // active_ false, the remaining moves and the end of the current touch are ignored until a new
    // one begins.
    claimed_.clear();
    queue_.clear();
    active_ = false;
    // The cached lists share ownership of the entries and would keep the listeners alive until the
    // next rebuild.
    touchOrder_ = {};
    keyOrder_ = {};
    ++listenersVersion_;
    prune();
}

void EventDispatcher::prune() {
    // A handler may dispatch again, so this is a depth: only the outermost touch or key delivery
    // gets to erase.
    if (dispatching_ > 0) {
        return;
    }
    // Also catches nodes that died without removing their listeners. That does not raise the
    // version, so a cached order may still hold such an entry; the dispatch functions skip it when
    // lock() fails.
    auto dead = [](const auto& e) { return e->removed || e->node.expired(); };
    std::erase_if(touchListeners_, dead);
    std::erase_if(keyListeners_, dead);
    std::erase_if(claimed_, dead);
}

// Returns a copy of the list, so handlers may add or remove listeners while the caller walks it.
// The entries themselves are shared, which lets the caller see a removal made on the way.
template <typename L>
EventDispatcher::EntryList<L> EventDispatcher::ordered(const EntryList<L>& entries,
                                                       OrderCache<L>& cache) {
    Scene* scene = Stage::current().getRunningScene();
    // Whether a listener is enabled is not part of this key, so every dispatch tests it again.
    if (cache.valid && cache.tree == Node::treeVersion() && cache.listeners == listenersVersion_ &&
        cache.scene == scene) {
        return cache.list;
    }
    cache.list.clear();
    // The key is stored before the early return below, so an empty result is cached too.
    cache.valid = true;
    cache.tree = Node::treeVersion();
    cache.listeners = listenersVersion_;
    cache.scene = scene;
    if (scene == nullptr || entries.empty()) {
        return cache.list;
    }
    // The live entries by node, oldest first within a node.
    struct Live {
        const Node* node;
        size_t index;  // in `entries`, to keep the oldest first within a node
        const std::shared_ptr<Entry<L>>* entry;
    };
    std::vector<Live> byNode;
    byNode.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // The order of the tests matters: raw may be followed only once the weak reference has
        // shown that the node lives.
        if (e->removed || e->node.expired() || !e->raw->isRunning()) {
            continue;
        }
        byNode.push_back({e->raw, i, &e});
    }
    // Sorting by address has no meaning for delivery; it puts the entries of one node side by side
    // for the binary search in take().
    std::sort(byNode.begin(), byNode.end(), [](const Live& a, const Live& b) {
        return a.node != b.node ? a.node < b.node : a.index < b.index;
    });
    // One walk of the tree in drawing order, looking up only nodes that ever had a listener:
    // cheaper than ranking every node or placing each listener by its path.
    std::vector<const std::shared_ptr<Entry<L>>*> drawn;
    drawn.reserve(byNode.size());
    const auto take = [&](const Node& n) {
        auto it = std::lower_bound(byNode.begin(), byNode.end(), &n,
                                   [](const Live& a, const Node* b) { return a.node < b; });
        for (; it != byNode.end() && it->node == &n; ++it) {
            drawn.push_back(it->entry);
        }
    };
    // An invisible node hides its whole subtree. Children must be sorted by z: those below zero
    // are drawn before the node, the others after it. With children at -1, 0 and 2 the order is
    // -1, node, 0, 2, so after the reversal the child at 2 is asked first and the one at -1 last.
    // The lambda gets itself as an argument because it cannot name itself.
    const auto walk = [&](const auto& self, const Node& n) -> void {
        if (!n.isVisible()) {
            return;
        }
        const auto& children = n.getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
            self(self, *children[i]);
        }
        if (n.wasListened()) {
            take(n);
        }
        for (; i < children.size(); ++i) {
            self(self, *children[i]);
        }
    };
    if (!byNode.empty()) {
        walk(walk, *scene);
    }
    // Topmost first; among listeners of one node, the latest added first.
    std::reverse(drawn.begin(), drawn.end());
    cache.list.reserve(drawn.size());
    for (const auto* e : drawn) {
        cache.list.push_back(*e);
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

void EventDispatcher::queueWheel(Vec2 designPoint, float notches) {
    Queued q;
    q.isWheel = true;
    q.point = designPoint;
    q.notches = notches;
    queue_.push_back(q);
}

bool EventDispatcher::dispatchWheel(Vec2 designPoint, float notches) {
    Stage::CallbackScope scope;
    for (auto& e : ordered(touchListeners_, touchOrder_)) {
        if (e->removed || !e->listener->isEnabled() || !e->listener->onWheel) {
            continue;
        }
        // Holding the node keeps it alive through the callback, even if the handler drops the last
        // other reference.
        auto node = e->node.lock();
        if (!node || !node->isRunning()) {
            continue;
        }
        if (e->listener->onWheel(designPoint, notches)) {
            return true;
        }
    }
    return false;
}

void EventDispatcher::processQueue() {
    // Events queued while delivering wait for the next frame.
    std::deque<Queued> now;
    now.swap(queue_);
    for (const auto& q : now) {
        if (q.isWheel) {
            dispatchWheel(q.point, q.notches);
        } else if (q.isKey) {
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
            // Each early return has to undo the increment, or prune() would never erase again.
            --dispatching_;
            return;  // one touch at a time
        }
        // All three points start equal, so the first move measures its step from where the touch
        // began.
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
            // Called through a copy, so a handler that reassigns its own callback does not destroy
            // the function it is running in.
            auto began = e->listener->onTouchBegan;
            if (began(touch_, ev)) {
                // Without swallowing, the walk goes on and listeners further down may claim the
                // same touch.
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
        // Drops the rest of a second finger: if touch 0 is active, the Began of touch 1 was
        // refused above, and its moves and end stop here.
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
        // Reset only after the handlers have run, so a Began dispatched from inside one of them is
        // still refused.
        if (phase != TouchPhase::Moved) {
            active_ = false;
            claimed_.clear();
        }
    }
    --dispatching_;
    prune();
}

// Keys have no claim: press and release are each offered from the top again, so they can reach
// different listeners.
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
    // Must come before prune(), which does nothing while the count is above zero.
    --dispatching_;
    prune();
}

}  // namespace perch
