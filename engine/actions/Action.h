#pragma once

#include <memory>

#include "engine/core/Object.h"

namespace perch {

class Node;

// Times are kept in double and compared with this slack, so a run of 1/60 s frames lands on a
// duration like 0.5 s on the 30th frame and not the 31st.
constexpr double kTimeEpsilon = 1e-5;

// Something a node does over time. The node that runs an action owns it.
class Action : public Object {
public:
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances by dt seconds of game time.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Called once when the action leaves its node, finished or not; also from the node's
    // destructor, so an override must not use the target.
    virtual void stop() { target_ = nullptr; }
    virtual std::shared_ptr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// An action with a known length. update(t) receives the progress 0..1 (easing may overshoot).
class FiniteTimeAction : public Action {
public:
    explicit FiniteTimeAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
    double getDuration() const { return duration_; }
    double getElapsed() const { return elapsed_; }

    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        elapsed_ = 0;
        done_ = false;
    }
    void step(float dt) override { advanceTo(elapsed_ + dt); }
    bool isDone() const override { return done_; }
    // Moves to an absolute time since the start; reaching the duration finishes exactly at 1.
    virtual void advanceTo(double time);
    virtual void update(float t) = 0;
    std::shared_ptr<FiniteTimeAction> cloneFinite() const {
        return std::static_pointer_cast<FiniteTimeAction>(clone());
    }

protected:
    double duration_;
    double elapsed_ = 0;
    bool done_ = false;
};

inline void FiniteTimeAction::advanceTo(double time) {
    if (done_) {
        return;
    }
    elapsed_ = time < 0 ? 0 : time;
    if (elapsed_ + kTimeEpsilon >= duration_) {
        elapsed_ = duration_;
        done_ = true;
        update(1.0f);
        return;
    }
    update(static_cast<float>(elapsed_ / duration_));
}

using ActionPtr = std::shared_ptr<Action>;
using FiniteActionPtr = std::shared_ptr<FiniteTimeAction>;

}  // namespace perch
