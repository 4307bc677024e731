/*
 * Computes node properties from progress. Each startWithTarget() needs a real node, since it reads
 * the starting value from it, while update() tolerates a target already cleared by stop(). Values
 * are worked out from that start and not from the previous frame, so errors do not build up, but
 * two actions setting the same property overwrite each other.
 */
#include "engine/actions/ActionInterval.h"

#include <cmath>

#include "engine/core/Node.h"

namespace perch {

void MoveTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_ != nullptr) {
        target_->setPosition(from_ + (to_ - from_) * t);
    }
}

void MoveBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (target_ != nullptr) {
        target_->setPosition(from_ + delta_ * t);
    }
}

void JumpBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->getPosition();
}

void JumpBy::update(float t) {
    if (target_ == nullptr) {
        return;
    }
    // Position within the current hop: with 2 jumps, t = 0.25 gives 0.5, the top of the first, and
    // t = 0.5 gives 0, back on the ground.
    float hop = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    if (t >= 1.0f) {
        hop = 0;  // the last hop lands exactly
    }
    // 4h(1 - h) is 0 at both ends of a hop and 1 in its middle, so the peak is height_ above the
    // straight path.
    const float y = height_ * 4.0f * hop * (1.0f - hop) + delta_.y * t;
    target_->setPosition(from_ + Vec2(delta_.x * t, y));
}

void ScaleTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_ != nullptr) {
        target_->setScaleX(fromX_ + (toX_ - fromX_) * t);
        target_->setScaleY(fromY_ + (toY_ - fromY_) * t);
    }
}

void RotateBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_ != nullptr) {
        target_->setRotation(from_ + delta_ * t);
    }
}

void FadeTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_ != nullptr) {
        const float v = static_cast<float>(from_) + (static_cast<float>(to_) - from_) * t;
        // Clamped before narrowing, because an eased t of 1.1 towards 255 from 0 gives about 281,
        // which would wrap to 25.
        target_->setOpacity(static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v)))));
    }
}

}  // namespace perch
