#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Object.h"

namespace perch {

class Action;
class Renderer;
class Scene;

constexpr int kInvalidTag = -1;

// Everything a frame passes down the tree while drawing.
struct DrawState {
    Affine transform;      // node space -> design space
    float opacity = 1.0f;  // cascaded, 0..1
    Color3B color;         // cascaded tint (component-wise product)
};

// A node of the scene graph. Parents own their children; children are kept sorted by local
// z-order, equal z in order of arrival. Actions and timers of a node advance only while it is
// part of the running scene.
class Node : public Object {
public:
    Node();
    ~Node() override;

    static std::shared_ptr<Node> create();
    virtual bool init() { return true; }

    // --- hierarchy -------------------------------------------------------------------------
    void addChild(const std::shared_ptr<Node>& child);
    void addChild(const std::shared_ptr<Node>& child, int localZ);
    void addChild(const std::shared_ptr<Node>& child, int localZ, int tag);
    void addChild(const std::shared_ptr<Node>& child, int localZ, const std::string& name);
    void removeFromParent(bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);

    Node* getParent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    // Direct children only.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // This node and all descendants, depth first, first match.
    Node* findByName(const std::string& name);
    // Shared pointer to this node (it must be owned by a shared_ptr).
    std::shared_ptr<Node> self() { return std::static_pointer_cast<Node>(shared_from_this()); }
    template <typename T>
    std::shared_ptr<T> selfAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

    int getLocalZOrder() const { return localZ_; }
    void setLocalZOrder(int z);

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    // --- geometry --------------------------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    virtual void setAnchorPoint(const Vec2& a) {
        anchor_ = a;
        localDirty_ = true;
    }
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) { setScaleX(s), setScaleY(s); }
    virtual void setScaleX(float s) {
        scaleX_ = s;
        localDirty_ = true;
    }
    virtual void setScaleY(float s) {
        scaleY_ = s;
        localDirty_ = true;
    }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise on screen.
    virtual void setRotation(float degrees) {
        rotation_ = degrees;
        localDirty_ = true;
    }
    float getRotation() const { return rotation_; }

    // Parent space from node space: anchor, scale, rotation and position.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToWorldSpace(const Vec2& p) const { return nodeToWorldTransform().apply(p); }
    Vec2 convertToNodeSpace(const Vec2& p) const { return worldToNodeTransform().apply(p); }
    // Axis-aligned box of the content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // --- look ------------------------------------------------------------------------------
    virtual void setVisible(bool v) {
        if (visible_ != v) {
            visible_ = v;
            noteTreeChange(*this);
        }
    }
    bool isVisible() const { return visible_; }
    // True when this node and every ancestor is visible.
    bool isVisibleInTree() const;
    // 0..255; cascades to children multiplicatively.
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const;
    // Tint; cascades to children component-wise.
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;

    // --- the running scene -----------------------------------------------------------------
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions and timers of this node and its descendants.
    virtual void cleanup();

    // --- actions ---------------------------------------------------------------------------
    Action* runAction(const std::shared_ptr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- timers ----------------------------------------------------------------------------
    using TimerCallback = std::function<void(float dt)>;
    // Every frame.
    void schedule(TimerCallback cb, const std::string& key);
    // Every `interval` seconds (0 = every frame).
    void schedule(TimerCallback cb, float interval, const std::string& key);
    // `repeat` extra times after the first call (-1 = forever), first call after `delay`.
    void schedule(TimerCallback cb, float interval, int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(TimerCallback cb, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    // --- drawing ---------------------------------------------------------------------------
    // Walks this subtree in drawing order: children with z < 0, this node, the rest.
    // Virtual so a container can wrap its subtree (a list clips it to its frame).
    virtual void visit(Renderer& renderer, const DrawState& parent);
    // Draws this node alone; the default draws nothing.
    virtual void draw(Renderer& /*renderer*/, const DrawState& /*state*/) {}
    // Calls fn for this node and its visible descendants in drawing order.
    void walkDrawOrder(const std::function<void(Node&)>& fn);

    // Advances this node's timers and actions; the stage's scheduler calls these.
    void stepTimers(float dt);
    void stepActions(float dt);
    bool hasScheduledWork() const { return !actions_.empty() || !timers_.empty(); }
    // For the debug checks: whether the scheduler holds this node, and its place among
    // equal-z siblings.
    bool isRegisteredForTime() const { return registered_; }
    uint64_t getArrivalOrder() const { return arrival_; }

    Scene* getScene();

    // Changes whenever a node that has children or listeners is added, removed, reordered, shown,
    // hidden, enters or leaves the running scene: the order touches are offered in (derived from
    // the drawing order) stays valid while it stands still.
    static uint64_t treeVersion() { return treeVersion_; }
    // For the event dispatcher: this node has (had) a listener, so where it stands matters.
    void markListened() { listened_ = true; }
    bool wasListened() const { return listened_; }

protected:
    // For subclasses that mirror size changes (panels, labels).
    virtual void onContentSizeChanged() {}
    void insertChild(const std::shared_ptr<Node>& child);
    void sortChild(Node* child);

private:
    struct Timer {
        std::string key;
        TimerCallback callback;
        double interval = 0;
        double elapsed = 0;
        double delay = 0;
        int repeatsLeft = -1;  // -1 forever
        bool delayDone = true;
        bool removed = false;
        uint64_t firstFrame = 0;  // the scheduler frame it may first advance in
    };
    struct RunningAction {
        std::shared_ptr<Action> action;
        bool removed = false;
        uint64_t firstFrame = 0;
    };

    void registerWithScheduler();
    void addTimer(Timer t);
    float cascadedOpacity() const;

    // Before the child list changes during a visit of this node: the list being walked is kept
    // aside, unchanged, until the visit ends, and the change goes to a copy.
    void retireChildren();

    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::vector<std::vector<std::shared_ptr<Node>>> retired_;
    int visiting_ = 0;
    uint64_t arrival_ = 0;
    uint64_t nextArrival_ = 0;
    int localZ_ = 0;
    int tag_ = kInvalidTag;
    std::string name_;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    // nodeToParentTransform, kept until one of the values above changes: every frame draws
    // every node, and most stand still.
    mutable Affine local_;
    mutable bool localDirty_ = true;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;

    bool running_ = false;
    bool registered_ = false;
    std::vector<RunningAction> actions_;
    std::vector<Timer> timers_;
    int steppingActions_ = 0;
    int steppingTimers_ = 0;

    // A leaf that never had a listener cannot change the order in which listeners are offered
    // touches, wherever it comes or goes: effects come and go on every move.
    static void noteTreeChange(const Node& n) {
        if (n.listened_ || !n.children_.empty()) {
            ++treeVersion_;
        }
    }

    static inline uint64_t treeVersion_ = 0;
    bool listened_ = false;

    friend class Scheduler;
};

}  // namespace perch
