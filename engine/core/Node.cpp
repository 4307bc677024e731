/*
 * Keeps a tree of nodes and drives what hangs on it: running actions, timers and drawing. Children
 * are owned by shared pointers and hold a plain pointer back to their parent; the list stays
 * sorted by local z, which visit and walkDrawOrder rely on. Actions and timers join the stage's
 * scheduler once the node is running and has work. Callbacks may change any of these lists while
 * they are walked, so entries are flagged as removed and erased after the outermost step, and a
 * child list being drawn is set aside and replaced by a copy.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/actions/Action.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

namespace perch {

Node::Node() = default;

Node::~Node() {
    // Someone may still hold one of our actions; it must not keep pointing at us.
    for (auto& r : actions_) {
        if (!r.removed) {
            // The flag is set before stop() runs, so an action that calls back into this node is
            // not found and stopped twice.
            r.removed = true;
            r.action->stop();
        }
    }
    // A child held elsewhere outlives this node, so its back pointer has to be cleared.
    for (auto& c : children_) {
        c->parent_ = nullptr;
    }
}

std::shared_ptr<Node> Node::create() {
    return createInit<Node>();
}

// --- hierarchy -------------------------------------------------------------------------------

void Node::addChild(const std::shared_ptr<Node>& child) {
    // A null child is passed on with z 0, so the overload that takes a z is the one place that
    // logs it.
    addChild(child, child ? child->localZ_ : 0);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZ) {
    if (!child) {
        log("addChild: null child ignored");
        return;
    }
    if (child->parent_ != nullptr) {
        log("addChild: node '%s' already has a parent", child->name_.c_str());
        return;
    }
    // Walking from this node up to the root catches both adding a node to itself and adding an
    // ancestor below its own descendant. Either would make a cycle, and the loops that follow
    // parent_ would never end.
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n == child.get()) {
            log("addChild: node '%s' would contain itself", child->name_.c_str());
            return;
        }
    }
    child->localZ_ = localZ;
    insertChild(child);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZ, int tag) {
    // Set before the insertion, because on a running parent addChild calls onEnter, which may
    // already look at the tag.
    if (child) {
        child->tag_ = tag;
    }
    addChild(child, localZ);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZ, const std::string& name) {
    if (child) {
        child->name_ = name;
    }
    addChild(child, localZ);
}

// Links an already checked child into the sorted list. On a running parent, onEnter comes last,
// when the child has its parent and its place in the list.
void Node::insertChild(const std::shared_ptr<Node>& child) {
    child->parent_ = this;
    child->arrival_ = nextArrival_++;
    if (visiting_ > 0) {
        // This replaces children_, so it has to happen before an insertion point is looked up in
        // it.
        retireChildren();
    }
    // upper_bound places the child after siblings of equal z, so equals draw in the order they
    // were added. With z values -1, 0, 0, 2, a new child of z 0 goes in at index 3.
    auto pos = std::upper_bound(children_.begin(), children_.end(), child,
                                [](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
                                    return a->localZ_ < b->localZ_;
                                });
    children_.insert(pos, child);
    noteTreeChange(*child);
    if (running_) {
        child->onEnter();
    }
}

// Moves a child to the place its already changed localZ_ calls for. Among siblings of equal z it
// comes last, as if newly added.
void Node::sortChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::shared_ptr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    std::shared_ptr<Node> keep = *it;
    if (visiting_ > 0) {
        const auto at = it - children_.begin();
        retireChildren();
        // The copy has the same order as the list set aside, so the index still finds the child
        // where the old iterator would not.
        it = children_.begin() + at;
    }
    // Erased before the search: the child's new z may not fit its old place, and the binary search
    // needs the remaining list sorted.
    children_.erase(it);
    keep->arrival_ = nextArrival_++;
    auto pos = std::upper_bound(children_.begin(), children_.end(), keep,
                                [](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
                                    return a->localZ_ < b->localZ_;
                                });
    children_.insert(pos, keep);
    noteTreeChange(*keep);
}

void Node::setLocalZOrder(int z) {
    // Setting the same z again leaves the child's place among its equals alone.
    if (z == localZ_) {
        return;
    }
    localZ_ = z;
    if (parent_ != nullptr) {
        parent_->sortChild(this);
    }
}

void Node::removeFromParent(bool cleanup) {
    if (parent_ != nullptr) {
        parent_->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::shared_ptr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    // Keeps the child alive until it has fully left, even if the caller held the last reference,
    // and this node too, in case the child's exit code removes it from its own parent.
    std::shared_ptr<Node> keep = *it;
    std::shared_ptr<Object> keepSelf = weak_from_this().lock();
    // onExit and cleanup run while the child is still linked, so its exit code can reach its
    // parent and scene.
    if (keep->running_) {
        keep->onExit();
    }
    if (cleanup) {
        keep->cleanup();
    }
    // Exit code may have changed the list or removed this very child, so the earlier iterator
    // cannot be reused.
    it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) {
        if (visiting_ > 0) {
            const auto at = it - children_.begin();
            retireChildren();
            it = children_.begin() + at;
        }
        children_.erase(it);
    }
    keep->parent_ = nullptr;
    noteTreeChange(*keep);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) {
        removeChild(c, cleanup);
    }
}

void Node::removeAllChildren(bool cleanup) {
    std::shared_ptr<Object> keepSelf = weak_from_this().lock();
    if (visiting_ > 0) {
        retireChildren();
    }
    // The list is emptied before any exit code runs. A child added by that code lands in the fresh
    // list and stays, and the loop below walks a list nobody else can change.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) {
        noteTreeChange(*c);
    }
    for (auto& c : old) {
        if (c->running_) {
            c->onExit();
        }
        if (cleanup) {
            c->cleanup();
        }
        // Cleared last, so onExit and cleanup still see the parent.
        c->parent_ = nullptr;
    }
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) {
            return c.get();
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) {
            return c.get();
        }
    }
    return nullptr;
}

// Searches depth first, starting with this node itself; among several matches the first in child
// list order wins.
Node* Node::findByName(const std::string& name) {
    if (name_ == name) {
        return this;
    }
    for (const auto& c : children_) {
        if (Node* found = c->findByName(name)) {
            return found;
        }
    }
    return nullptr;
}

Scene* Node::getScene() {
    Node* n = this;
    while (n->parent_ != nullptr) {
        n = n->parent_;
    }
    // The topmost node need not be a Scene: for a detached subtree the cast gives null.
    return dynamic_cast<Scene*>(n);
}

// --- geometry --------------------------------------------------------------------------------

void Node::setPosition(const Vec2& p) {
    position_ = p;
    localDirty_ = true;
}

void Node::setContentSize(const Size& s) {
    if (s == contentSize_) {
        return;
    }
    contentSize_ = s;
    localDirty_ = true;
    // Called after the size is stored and the cached transform marked stale, so an override sees
    // the new size.
    onContentSizeChanged();
}

// Builds scale, then rotation, then translation, and caches the result until localDirty_ is set
// again. Code that changes a value used here must set that flag, or the old matrix is returned.
Affine Node::nodeToParentTransform() const {
    if (!localDirty_) {
        return local_;
    }
    // Screen y points up, so a clockwise turn is a negative mathematical angle.
    const float rad = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float ax = anchor_.x * contentSize_.width;
    const float ay = anchor_.y * contentSize_.height;
    Affine m;
    m.a = cs * scaleX_;
    m.b = sn * scaleX_;
    m.c = -sn * scaleY_;
    m.d = cs * scaleY_;
    // The translation puts the anchor point exactly on position_. For a 100 by 50 node with anchor
    // (0.5, 0.5), scale 2, no rotation and position (200, 100), the anchor is (50, 25), tx is 200
    // - 100 = 100 and ty is 100 - 50 = 50, so (50, 25) maps to (200, 100).
    m.tx = position_.x - (m.a * ax + m.c * ay);
    m.ty = position_.y - (m.b * ax + m.d * ay);
    local_ = m;
    localDirty_ = false;
    return m;
}

Affine Node::nodeToWorldTransform() const {
    Affine m = nodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // The parent's matrix goes on the left, since a point passes through the child's transform
        // first.
        m = p->nodeToParentTransform() * m;
    }
    return m;
}

Rect Node::getBoundingBox() const {
    return transformedBounds(nodeToParentTransform(),
                             Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- look ------------------------------------------------------------------------------------

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

namespace {

// Component-wise product, rounded to nearest; drawing and getDisplayedColor share it so what
// is reported is what is drawn.
Color3B tint(const Color3B& parent, const Color3B& own) {
    // Adding 127 before the integer division does the rounding: 100 * 130 = 13000 gives 13127 /
    // 255 = 51, where plain division would give 50. A factor of 255 leaves the other value
    // unchanged.
    auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    return {mul(parent.r, own.r), mul(parent.g, own.g), mul(parent.b, own.b)};
}

}  // namespace

// Root first, in the same order as visit() multiplies.
float Node::cascadedOpacity() const {
    const float above = parent_ != nullptr ? parent_->cascadedOpacity() : 1.0f;
    return above * (opacity_ / 255.0f);
}

uint8_t Node::getDisplayedOpacity() const {
    // Rounded once at the end, so deep trees do not add up rounding errors. Two nested nodes at
    // 128 give about 0.252, reported as 64.
    return static_cast<uint8_t>(std::lround(cascadedOpacity() * 255.0f));
}

Color3B Node::getDisplayedColor() const {
    return parent_ != nullptr ? tint(parent_->getDisplayedColor(), color_)
                              : tint(Color3B::white(), color_);
}

// --- the running scene -----------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child added from their onEnter code is entered by
    // insertChild at once.
    running_ = true;
    noteTreeChange(*this);
    registerWithScheduler();
    // The children's enter code may add or remove siblings, so a copy is walked. The check below
    // skips those that have left since, or that were already entered.
    auto snapshot = children_;
    for (auto& c : snapshot) {
        if (c->parent_ == this && !c->running_) {
            c->onEnter();
        }
    }
}

// Children leave before their parent, the reverse of onEnter, so their exit code still finds this
// node running.
void Node::onExit() {
    auto snapshot = children_;
    for (auto& c : snapshot) {
        if (c->running_) {
            c->onExit();
        }
    }
    running_ = false;
    noteTreeChange(*this);
}

// Drops the actions and timers of the whole subtree. Leaving a running scene does not do this by
// itself: a node removed without cleanup keeps its work.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    auto snapshot = children_;
    for (auto& c : snapshot) {
        c->cleanup();
    }
}

void Node::registerWithScheduler() {
    // Called whenever work is added and on entering, because either can come first: work given to
    // a node outside the running scene waits here until onEnter. registered_ keeps the node from
    // being added twice.
    if (running_ && !registered_ && hasScheduledWork()) {
        registered_ = true;
        Stage::current().scheduler().add(self());
    }
}

// --- actions ---------------------------------------------------------------------------------

Action* Node::runAction(const std::shared_ptr<Action>& action) {
    if (!action) {
        return nullptr;
    }
    if (action->getTarget() != nullptr) {
        log("runAction: the action is already running on a node");
        return nullptr;
    }
    // The entry is stored before the action starts, so code run by startWithTarget can already
    // find it or stop it.
    actions_.push_back({action, false, Stage::current().scheduler().firstFrameForNewWork()});
    action->startWithTarget(this);
    registerWithScheduler();
    return action.get();
}

void Node::stopAllActions() {
    // Walks by index, since stop() may start another action and so reallocate the vector. The
    // shared pointer taken below keeps the action alive through its own stop().
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!actions_[i].removed) {
            actions_[i].removed = true;
            auto a = actions_[i].action;
            a->stop();
        }
    }
    // While stepActions is on the stack, entries are only flagged; erasing here would shift the
    // indices it is using. It erases them when its outermost call ends.
    if (steppingActions_ == 0) {
        actions_.clear();
    }
}

void Node::stopAction(Action* action) {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!actions_[i].removed && actions_[i].action.get() == action) {
            actions_[i].removed = true;
            auto a = actions_[i].action;
            a->stop();
            break;
        }
    }
    if (steppingActions_ == 0) {
        std::erase_if(actions_, [](const RunningAction& r) { return r.removed; });
    }
}

void Node::stopActionByTag(int tag) {
    if (Action* a = getActionByTag(tag)) {
        stopAction(a);
    }
}

Action* Node::getActionByTag(int tag) const {
    for (const auto& r : actions_) {
        if (!r.removed && r.action->getTag() == tag) {
            return r.action.get();
        }
    }
    return nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    return static_cast<size_t>(std::count_if(actions_.begin(), actions_.end(),
                                             [](const RunningAction& r) { return !r.removed; }));
}

void Node::stepActions(float dt) {
    ++steppingActions_;
    // Actions started during this frame begin on the next.
    const uint64_t frame = Stage::current().scheduler().frame();
    // The count is fixed up front so that actions appended during the loop are not visited; the
    // second test in the loop covers a list that became shorter.
    const size_t n = actions_.size();
    for (size_t i = 0; i < n && i < actions_.size(); ++i) {
        if (actions_[i].removed || actions_[i].firstFrame > frame) {
            continue;
        }
        std::shared_ptr<Action> a = actions_[i].action;
        a->step(dt);
        // step() may have stopped this action already, so the flag is read again before stopping
        // it as finished.
        if (i < actions_.size() && !actions_[i].removed && a->isDone()) {
            actions_[i].removed = true;
            a->stop();
        }
    }
    if (--steppingActions_ == 0) {
        std::erase_if(actions_, [](const RunningAction& r) { return r.removed; });
    }
}

// --- timers ----------------------------------------------------------------------------------

void Node::schedule(TimerCallback cb, const std::string& key) {
    // No interval and no delay, repeated forever: fires once per frame.
    schedule(std::move(cb), 0, -1, 0, key);
}

void Node::schedule(TimerCallback cb, float interval, const std::string& key) {
    // The interval doubles as the delay, so the first call comes after one full interval and not
    // at once.
    schedule(std::move(cb), interval, -1, interval, key);
}

void Node::schedule(TimerCallback cb, float interval, int repeat, float delay,
                    const std::string& key) {
    if (!cb) {
        log("schedule: empty callback for '%s' ignored", key.c_str());
        return;
    }
    Timer t;
    t.key = key;
    t.callback = std::move(cb);
    t.interval = interval < 0 ? 0 : interval;
    t.delay = delay < 0 ? 0 : delay;
    // The largest counts mean forever too (and would overflow the +1).
    t.repeatsLeft = repeat < 0 || repeat >= std::numeric_limits<int>::max() - 1 ? -1 : repeat + 1;
    addTimer(std::move(t));
}

void Node::scheduleOnce(TimerCallback cb, float delay, const std::string& key) {
    schedule(std::move(cb), 0, 0, delay, key);
}

void Node::addTimer(Timer t) {
    // A key names at most one live timer on a node, so scheduling it again replaces the old timer
    // and starts its time from zero.
    for (auto& old : timers_) {
        if (!old.removed && old.key == t.key) {
            old.removed = true;
        }
    }
    // During stepTimers the replaced entry stays in the list, flagged, so the indices in use there
    // keep their meaning.
    if (steppingTimers_ == 0) {
        std::erase_if(timers_, [](const Timer& x) { return x.removed; });
    }
    // Interval timers count from the delay; every-frame ones fire from the next frame on.
    t.elapsed = 0;
    t.delayDone = false;
    t.firstFrame = Stage::current().scheduler().firstFrameForNewWork();
    timers_.push_back(std::move(t));
    registerWithScheduler();
}

void Node::unschedule(const std::string& key) {
    for (auto& t : timers_) {
        if (t.key == key) {
            t.removed = true;
        }
    }
    if (steppingTimers_ == 0) {
        std::erase_if(timers_, [](const Timer& x) { return x.removed; });
    }
}

void Node::unscheduleAllCallbacks() {
    for (auto& t : timers_) {
        t.removed = true;
    }
    if (steppingTimers_ == 0) {
        timers_.clear();
    }
}

bool Node::isScheduled(const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return !t.removed && t.key == key; });
}

void Node::scheduleUpdate() {
    // The fixed key makes a repeated call replace the earlier timer, so update is not called twice
    // per frame, and lets unscheduleUpdate find it.
    schedule([this](float dt) { update(dt); }, "perch.update");
}

void Node::unscheduleUpdate() {
    unschedule("perch.update");
}

void Node::stepTimers(float dt) {
    ++steppingTimers_;
    const uint64_t frame = Stage::current().scheduler().frame();
    // Timers added by a callback are appended past this count and are left for a later frame.
    const size_t n = timers_.size();
    for (size_t i = 0; i < n && i < timers_.size(); ++i) {
        if (timers_[i].removed || timers_[i].firstFrame > frame) {
            continue;
        }
        timers_[i].elapsed += dt;
        // Catch up on missed intervals after a long frame, but never spin.
        for (int fires = 0; fires < 8; ++fires) {
            if (i >= timers_.size() || timers_[i].removed) {
                break;
            }
            // Looked up anew on each round, because the previous callback may have added a timer
            // and moved the whole vector.
            Timer& t = timers_[i];
            const double due = t.delayDone ? t.interval : t.delay;
            // The small tolerance lets a timer fire when summed frame times fall just short of the
            // due time through rounding.
            if (t.elapsed + kTimeEpsilon < due) {
                break;
            }
            const float passed = due > 0 ? static_cast<float>(due) : dt;
            // The surplus is carried over. With delay and interval 0.1, a frame of 0.35 fires
            // three times and leaves 0.05; a frame of 1.0 fires eight times and leaves 0.2 for the
            // next frame. The max guards against the tolerance, which can let elapsed be slightly
            // below due.
            t.elapsed = due > 0 ? std::max(0.0, t.elapsed - due) : 0.0;
            t.delayDone = true;
            if (t.repeatsLeft > 0 && --t.repeatsLeft == 0) {
                // Flagged before the last call, so isScheduled is already false inside it and the
                // callback can schedule the same key afresh.
                t.removed = true;
            }
            // The callback may add or remove timers; a copy outlives its slot.
            TimerCallback cb = t.callback;
            // The callback gets the time it waited for, not the frame time, except when nothing
            // was due to wait. After it returns, t may dangle, so only the local due is used.
            cb(passed);
            if (due <= 0) {
                break;  // zero-interval timers fire once per frame
            }
        }
    }
    if (--steppingTimers_ == 0) {
        std::erase_if(timers_, [](const Timer& x) { return x.removed; });
    }
}

// --- drawing ---------------------------------------------------------------------------------

namespace {
// How much of a node a visit reads: Node's own fields and a sprite's after them.
constexpr size_t kVisitBytes = 320;
// How many siblings ahead of the one being drawn are fetched.
constexpr size_t kAhead = 4;
}  // namespace

void Node::visit(Renderer& renderer, const DrawState& parent) {
    if (!visible_) {
        return;
    }
    DrawState state;
    state.transform = parent.transform * nodeToParentTransform();
    state.opacity = parent.opacity * (opacity_ / 255.0f);
    state.color = tint(parent.color, color_);
    // A leaf has no list to protect, so it draws without the bookkeeping below.
    if (children_.empty()) {
        draw(renderer, state);
        return;
    }
    // Walks the list as it was when the visit began: a change to it during the visit (drawing
    // code should not, but may) moves that list aside and works on a copy, so nothing walked
    // here goes away or moves under the walk.
    struct Visiting {
        Node& node;
        explicit Visiting(Node& n) : node(n) { ++node.visiting_; }
        ~Visiting() {
            // A node can be visited again inside its own visit, so the lists set aside are freed
            // only when the outermost visit ends. They are moved to a local first, so destructors
            // that run then find retired_ already empty.
            if (--node.visiting_ == 0 && !node.retired_.empty()) {
                auto done = std::move(node.retired_);
                node.retired_.clear();
            }
        }
    } visiting(*this);
    const std::shared_ptr<Node>* list = children_.data();
    const size_t n = children_.size();
    // Children live wherever the heap put them and drawing between frames pushes them out of
    // the cache: ask for the next few while this one draws.
    const auto prefetch = [list, n](size_t k) {
        if (k < n) {
            const char* p = reinterpret_cast<const char*>(list[k].get());
            for (size_t line = 0; line < kVisitBytes; line += 64) {
                __builtin_prefetch(p + line);
            }
        }
    };
    // The first four are fetched here, and each child then asks for the one four places on. With
    // six children, child 0 asks for 4, child 1 for 5, and later requests fall outside the list
    // and do nothing.
    for (size_t k = 0; k < kAhead; ++k) {
        prefetch(k);
    }
    size_t i = 0;
    // Children with negative z draw behind this node, the rest in front: for z -2, -1, 0, 3 two
    // children draw, then the node, then the other two.
    for (; i < n && list[i]->localZ_ < 0; ++i) {
        prefetch(i + kAhead);
        list[i]->visit(renderer, state);
    }
    draw(renderer, state);
    for (; i < n; ++i) {
        prefetch(i + kAhead);
        list[i]->visit(renderer, state);
    }
}

void Node::retireChildren() {
    // Moving a vector hands over its buffer without moving the elements, so the pointer held by a
    // running visit stays good, even if retired_ itself grows. children_ then becomes a copy that
    // may be changed freely.
    retired_.push_back(std::move(children_));
    children_ = retired_.back();
}

void Node::walkDrawOrder(const std::function<void(Node&)>& fn) {
    if (!visible_) {
        return;
    }
    size_t i = 0;
    // Visits in the same order as visit(), but over a copy of the list, so fn may add or remove
    // children. Invisible nodes are skipped with their whole subtree.
    auto snapshot = children_;
    for (; i < snapshot.size() && snapshot[i]->localZ_ < 0; ++i) {
        snapshot[i]->walkDrawOrder(fn);
    }
    fn(*this);
    for (; i < snapshot.size(); ++i) {
        snapshot[i]->walkDrawOrder(fn);
    }
}

}  // namespace perch
