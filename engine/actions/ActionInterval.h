/*
 * Changes a node's position, scale, rotation or opacity over a duration, or just lets time pass.
 * The target value or offset is fixed when the action is made, but the starting value is read when
 * it starts, so one action can be run again from wherever the node then is. Clones carry the
 * settings alone and take their own starting value.
 */
#pragma once

#include "engine/actions/Action.h"
#include "engine/core/Geometry.h"

namespace perch {

// Waits; used between steps of a sequence.
class Delay : public FiniteTimeAction {
public:
    explicit Delay(float d) : FiniteTimeAction(d) {}
    static std::shared_ptr<Delay> create(float d) { return std::make_shared<Delay>(d); }
    // Nothing to apply; the base class counts the time.
    void update(float) override {}
    // The duration came in as a float, so narrowing it back from double loses nothing.
    ActionPtr clone() const override { return create(static_cast<float>(duration_)); }
};

// Ends at a fixed point, so under Repeat the passes after the first start at the target and show
// no movement.
class MoveTo : public FiniteTimeAction {
public:
    MoveTo(float d, Vec2 to) : FiniteTimeAction(d), to_(to) {}
    static std::shared_ptr<MoveTo> create(float d, Vec2 to) { return std::make_shared<MoveTo>(d, to); }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(static_cast<float>(duration_), to_); }

private:
    Vec2 to_;
    Vec2 from_;
};

// Moves by an offset from where the node stands at the start, so repeating a delta of 10 three
// times carries it 30.
class MoveBy : public FiniteTimeAction {
public:
    MoveBy(float d, Vec2 delta) : FiniteTimeAction(d), delta_(delta) {}
    static std::shared_ptr<MoveBy> create(float d, Vec2 delta) {
        return std::make_shared<MoveBy>(d, delta);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(static_cast<float>(duration_), delta_); }

private:
    Vec2 delta_;
    Vec2 from_;
};

// Moves by delta along `jumps` parabolic hops of the given height.
class JumpBy : public FiniteTimeAction {
public:
    // At least one jump: zero would flatten the path to a straight slide, and a negative count
    // would turn the hops upside down.
    JumpBy(float d, Vec2 delta, float height, int jumps)
        : FiniteTimeAction(d), delta_(delta), height_(height), jumps_(jumps < 1 ? 1 : jumps) {}
    static std::shared_ptr<JumpBy> create(float d, Vec2 delta, float height, int jumps) {
        return std::make_shared<JumpBy>(d, delta, height, jumps);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override {
        return create(static_cast<float>(duration_), delta_, height_, jumps_);
    }

private:
    Vec2 delta_;
    float height_;
    int jumps_;
    Vec2 from_;
};

// Goes to an absolute scale, with the two axes blended separately.
class ScaleTo : public FiniteTimeAction {
public:
    ScaleTo(float d, float sx, float sy) : FiniteTimeAction(d), toX_(sx), toY_(sy) {}
    static std::shared_ptr<ScaleTo> create(float d, float s) { return create(d, s, s); }
    static std::shared_ptr<ScaleTo> create(float d, float sx, float sy) {
        return std::make_shared<ScaleTo>(d, sx, sy);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(static_cast<float>(duration_), toX_, toY_); }

private:
    float toX_, toY_;
    // Placeholders until startWithTarget() reads the node's real scale.
    float fromX_ = 1, fromY_ = 1;
};

// Degrees, clockwise.
class RotateBy : public FiniteTimeAction {
public:
    RotateBy(float d, float degrees) : FiniteTimeAction(d), delta_(degrees) {}
    static std::shared_ptr<RotateBy> create(float d, float degrees) {
        return std::make_shared<RotateBy>(d, degrees);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(static_cast<float>(duration_), delta_); }

private:
    float delta_;
    float from_ = 0;
};

// Opacity from its current value to a target (0..255).
class FadeTo : public FiniteTimeAction {
public:
    FadeTo(float d, uint8_t to) : FiniteTimeAction(d), to_(to) {}
    static std::shared_ptr<FadeTo> create(float d, uint8_t to) { return std::make_shared<FadeTo>(d, to); }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(static_cast<float>(duration_), to_); }

private:
    // The end value; update() blends in float, so fading down works although both ends are
    // unsigned.
    uint8_t to_;
    uint8_t from_ = 255;
};

// Starts from the node's current opacity, so a node already at 255 shows no change; set it to 0
// beforehand for a full fade.
struct FadeIn {
    static std::shared_ptr<FadeTo> create(float d) { return FadeTo::create(d, 255); }
};

// Leaves the node in place and still flagged visible; follow it with Hide or RemoveSelf if it
// should go.
struct FadeOut {
    static std::shared_ptr<FadeTo> create(float d) { return FadeTo::create(d, 0); }
};

}  // namespace perch
