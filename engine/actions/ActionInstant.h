/*
 * Performs a single effect on a node in no time at all. A duration of 0 makes the first
 * advanceTo() finish the action and call update(1), which calls execute() once per start. Because
 * done_ and fired_ are both set before execute() runs, the effect may stop the action or remove
 * its node without being triggered twice.
 */
#pragma once

#include <functional>

#include "engine/actions/Action.h"
#include "engine/core/Geometry.h"

namespace perch {

// Zero-length actions: they act on the first frame they are stepped and finish at once.
class InstantAction : public FiniteTimeAction {
public:
    InstantAction() : FiniteTimeAction(0) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        fired_ = false;
    }
    // The progress value is ignored, so any first update fires the action. Without a target
    // nothing happens, even for a Call whose function takes no node.
    void update(float) override {
        if (!fired_ && target_ != nullptr) {
            // Set before the call, so an update arriving from inside execute() does nothing.
            fired_ = true;
            execute();
        }
    }
    virtual void execute() = 0;

private:
    bool fired_ = false;
};

// Calls a function, with or without the node that runs it.
class Call : public InstantAction {
public:
    using Fn = std::function<void()>;
    using NodeFn = std::function<void(Node*)>;
    // An empty function is accepted; execute() then does nothing.
    static std::shared_ptr<Call> create(Fn fn) {
        auto c = std::make_shared<Call>();
        c->fn_ = std::move(fn);
        return c;
    }
    static std::shared_ptr<Call> createWithNode(NodeFn fn) {
        auto c = std::make_shared<Call>();
        c->nodeFn_ = std::move(fn);
        return c;
    }
    void execute() override;
    // Copies the function objects: state captured by value is duplicated, while captured pointers
    // still refer to the same things.
    ActionPtr clone() const override {
        auto c = std::make_shared<Call>();
        c->fn_ = fn_;
        c->nodeFn_ = nodeFn_;
        return c;
    }

private:
    Fn fn_;
    NodeFn nodeFn_;
};

// Sets the position in one go, where MoveTo would take time.
class Place : public InstantAction {
public:
    explicit Place(Vec2 p) : pos_(p) {}
    static std::shared_ptr<Place> create(Vec2 p) { return std::make_shared<Place>(p); }
    void execute() override;
    ActionPtr clone() const override { return create(pos_); }

private:
    Vec2 pos_;
};

// Holds no settings, so a clone is simply a new instance.
class Show : public InstantAction {
public:
    static std::shared_ptr<Show> create() { return std::make_shared<Show>(); }
    void execute() override;
    ActionPtr clone() const override { return create(); }
};

// Changes only the visible flag; the node keeps its parent and its opacity.
class Hide : public InstantAction {
public:
    static std::shared_ptr<Hide> create() { return std::make_shared<Hide>(); }
    void execute() override;
    ActionPtr clone() const override { return create(); }
};

// Removes the node from its parent (with cleanup by default).
class RemoveSelf : public InstantAction {
public:
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    static std::shared_ptr<RemoveSelf> create(bool cleanup = true) {
        return std::make_shared<RemoveSelf>(cleanup);
    }
    void execute() override;
    ActionPtr clone() const override { return create(cleanup_); }

private:
    // Passed on to removeFromParent() as it is.
    bool cleanup_;
};

}  // namespace perch
