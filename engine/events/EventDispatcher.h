#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"

namespace perch {

class Node;
class Scene;

struct Touch {
    int id = 0;
    Vec2 location;  // design space
    Vec2 previousLocation;
    Vec2 startLocation;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Passed to listeners; stopping propagation keeps the event from listeners further down.
class Event {
public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* getCurrentTarget() const { return target_; }

private:
    bool stopped_ = false;
    Node* target_ = nullptr;
    friend class EventDispatcher;
};

// One touch at a time. A listener that returns true from onTouchBegan claims the touch and
// receives its moves and its end or cancel; a swallowing claim keeps the touch from listeners
// below it.
class TouchListener {
public:
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
    std::function<bool(Touch&, Event&)> onTouchBegan;
    std::function<void(Touch&, Event&)> onTouchMoved;
    std::function<void(Touch&, Event&)> onTouchEnded;
    std::function<void(Touch&, Event&)> onTouchCancelled;
    // The mouse wheel over the listener's node: `notches` > 0 turned away from the player (up).
    // True when it was taken (scrolled, or stopped by something that covers what lies below).
    std::function<bool(Vec2 point, float notches)> onWheel;
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

private:
    bool swallow_ = false;
    bool enabled_ = true;
};

// Key codes the game uses. The desktop maps its keys and a game controller's buttons onto these;
// the phone has only the back key.
enum KeyCode {
    KEY_BACK = 6,
    KEY_MENU = 15,
    KEY_LEFT = 20,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_W,
    KEY_A,
    KEY_S,
    KEY_D,
    KEY_SPACE,
    KEY_ENTER,
};

class KeyListener {
public:
    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
    std::function<void(int code, Event&)> onKeyPressed;
    std::function<void(int code, Event&)> onKeyReleased;
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

private:
    bool enabled_ = true;
};

// Listeners belong to nodes and are offered events in scene-graph order: the node drawn last
// (topmost) first. Only nodes that are in the running scene and visible take part. Input is
// queued and delivered at the start of the next frame, or at once through dispatch*().
class EventDispatcher {
public:
    void addListener(const std::shared_ptr<TouchListener>& l, Node* node);
    void addListener(const std::shared_ptr<KeyListener>& l, Node* node);
    void removeListener(const TouchListener* l);
    void removeListener(const KeyListener* l);
    void removeListenersFor(const Node* node);
    void clear();

    void queueTouch(TouchPhase phase, int id, Vec2 designPoint);
    void queueKey(bool pressed, int code);
    // The wheel is offered to the listeners topmost first, at the pointer's design point, until
    // one takes it.
    void queueWheel(Vec2 designPoint, float notches);
    void processQueue();

    void dispatchTouch(TouchPhase phase, int id, Vec2 designPoint);
    void dispatchKey(bool pressed, int code);
    bool dispatchWheel(Vec2 designPoint, float notches);

    bool hasActiveTouch() const { return active_; }

private:
    template <typename L>
    struct Entry {
        std::shared_ptr<L> listener;
        std::weak_ptr<Node> node;
        Node* raw = nullptr;
        bool removed = false;
    };
    struct Queued {
        bool isKey = false;
        bool isWheel = false;
        float notches = 0;
        TouchPhase phase = TouchPhase::Began;
        int id = 0;
        Vec2 point;
        bool pressed = false;
        int code = 0;
    };

    // Entries whose node is drawn, topmost first.
    template <typename L>
    using EntryList = std::vector<std::shared_ptr<Entry<L>>>;
    // The last order worked out, valid while the tree, the scene and the listeners stay put.
    template <typename L>
    struct OrderCache {
        uint64_t tree = 0;
        uint64_t listeners = 0;
        const Scene* scene = nullptr;
        bool valid = false;
        EntryList<L> list;
    };
    template <typename L>
    EntryList<L> ordered(const EntryList<L>& entries, OrderCache<L>& cache);
    void prune();

    // Shared entries, so a removal during delivery is seen by the copy being walked.
    EntryList<TouchListener> touchListeners_;
    EntryList<KeyListener> keyListeners_;
    EntryList<TouchListener> claimed_;
    OrderCache<TouchListener> touchOrder_;
    OrderCache<KeyListener> keyOrder_;
    uint64_t listenersVersion_ = 0;
    std::deque<Queued> queue_;
    Touch touch_;
    bool active_ = false;
    int dispatching_ = 0;
};

}  // namespace perch
