/*
 * Wraps another finite action and remaps its progress. Start, update and stop calls are passed on
 * to the inner action, and update first runs the time through the chosen curve. The wrapper takes
 * its duration from the inner action; with a null inner action it lasts zero time and passes
 * nothing on.
 */
#pragma once

#include "engine/actions/Action.h"

namespace perch {

enum class EaseType {
    Linear,
    SineIn, SineOut, SineInOut,
    QuadIn, QuadOut, QuadInOut,
    BackIn, BackOut, BackInOut,
    ElasticIn, ElasticOut, ElasticInOut,
};

// The progress curve 0..1 -> 0..1 (back and elastic overshoot in between).
float easeValue(EaseType type, float t);

// Runs the inner action along an easing curve.
class Ease : public FiniteTimeAction {
public:
    Ease(EaseType type, FiniteActionPtr inner)
        : FiniteTimeAction(inner ? static_cast<float>(inner->getDuration()) : 0),
          type_(type),
          inner_(std::move(inner)) {}
    static std::shared_ptr<Ease> create(EaseType type, FiniteActionPtr inner) {
        return std::make_shared<Ease>(type, std::move(inner));
    }
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        if (inner_) {
            inner_->startWithTarget(target);
        }
    }
    void update(float t) override {
        if (inner_) {
            // The curve is skipped at the end, so the inner action finishes on exactly 1 with no
            // rounding error left by easeValue.
            inner_->update(t >= 1.0f ? 1.0f : easeValue(type_, t));
        }
    }
    void stop() override {
        if (inner_) {
            inner_->stop();
        }
        FiniteTimeAction::stop();
    }
    // The inner action is cloned too, so the copy does not share its running state with this one.
    ActionPtr clone() const override { return create(type_, inner_ ? inner_->cloneFinite() : nullptr); }

private:
    EaseType type_;
    FiniteActionPtr inner_;
};

}  // namespace perch
