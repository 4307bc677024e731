/*
 * Turns raw touches into clicks, double clicks and stroke kinds. Points gather while a finger
 * moves; when it lifts, the touch goes to the recogniser, starts the click timer or completes a
 * double click, and the outcome leaves through one of two callbacks. Creation installs no
 * listener, so nothing is heard until addTouchCallback runs. The kind, the points and the pending
 * flag outlive a single touch, so a change to one exit path must consider what the next touch will
 * find.
 */
#include "gesture/CTouchManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/particles/ParticleSystem.h"
#include "util/GTools.h"

using FingerRecognizer::E_INPUT_CLICK;
using FingerRecognizer::E_INPUT_DOUBLE_CLICK;
using FingerRecognizer::E_INPUT_KIND;
using FingerRecognizer::E_INPUT_UNKNOWN;
using FingerRecognizer::Point2D;

namespace {
constexpr const char* kClickKey = "CTouchManager::Click";
}

std::shared_ptr<CTouchManager> CTouchManager::create(perch::Node* target, PointCallback onPoint,
                                                     GestureCallback onGesture) {
    auto manager = std::make_shared<CTouchManager>();
    if (!manager->initWithTarget(target, std::move(onPoint), std::move(onGesture))) {
        return nullptr;
    }
    return manager;
}

bool CTouchManager::initWithTarget(perch::Node* target, PointCallback onPoint,
                                   GestureCallback onGesture) {
    if (!Layer::init() || target == nullptr) {
        return false;
    }
    // Held weakly, so the manager does not keep its target alive; once the target is gone,
    // onTarget answers false and short taps start no new click.
    target_ = std::static_pointer_cast<perch::Node>(target->weak_from_this().lock());
    onPoint_ = std::move(onPoint);
    onGesture_ = std::move(onGesture);
    recognizer_.loadTemplates();
    effect_ = perch::Node::create();
    addChild(effect_, kEffectZOrder);
    effect_->setVisible(false);
    return true;
}

void CTouchManager::addTouchCallback() {
    if (listener_) {
        return;
    }
    // The listener lives in the dispatcher, which calls it only while this node is alive.
    listener_ = perch::TouchListener::create();
    listener_->setSwallowTouches(false);
    listener_->onTouchBegan = [this](perch::Touch& t, perch::Event&) { return onTouchBegan(t); };
    listener_->onTouchMoved = [this](perch::Touch& t, perch::Event&) { onTouchMoved(t); };
    listener_->onTouchEnded = [this](perch::Touch& t, perch::Event&) { onTouchEnded(t); };
    listener_->onTouchCancelled = [this](perch::Touch&, perch::Event&) { onTouchCancelled(); };
    perch::Stage::current().events().addListener(listener_, this);
}

void CTouchManager::removeTouchCallback() {
    if (!listener_) {
        return;
    }
    perch::Stage::current().events().removeListener(listener_.get());
    listener_.reset();
}

int64_t CTouchManager::MilliSecondNow() {
    // Whole milliseconds, rounded: frame times summed in float land just either side of them.
    return static_cast<int64_t>(std::llround(perch::Stage::current().getTime() * 1000.0));
}

Point2D CTouchManager::toViewPoint(const perch::Vec2& p) {
    const double height = perch::Stage::current().getWinSize().height;
    // With a design height of 640, a touch at y 600 becomes y 40.
    return {p.x, height - p.y};
}

bool CTouchManager::onTouchBegan(perch::Touch& touch) {
    if (auto trail = perch::ParticleSystem::create(kTouchEffectFile)) {
        trail->setPosition(0, 0);
        effect_->addChild(trail);
    }
    effect_->setPosition(convertToNodeSpace(touch.location));
    touchStartMs_ = MilliSecondNow();
    return true;
}

void CTouchManager::onTouchMoved(perch::Touch& touch) {
    effect_->setPosition(convertToNodeSpace(touch.location));
    points_.push_back(toViewPoint(touch.location));
}

void CTouchManager::onTouchEnded(perch::Touch& touch) {
    auto keep = self();  // a callback may remove this manager
    clearEffect();
    endLocation_ = toViewPoint(touch.location);
    // At 199 ms a touch still counts as short; at 200 ms it is judged as a stroke.
    if (MilliSecondNow() - touchStartMs_ > kClickMaxMs) {
        FingerJudge();
    } else if (onTarget(touch.location)) {
        // The first tap leaves without reporting, because Click does that when the timer fires.
        if (!clickPending_) {
            scheduleOnce([this](float dt) { Click(dt); }, kDoubleClickSeconds, kClickKey);
            clickPending_ = true;
            return;
        }
        // Dropping the flag and stopping the timer keeps the first tap from also being reported as
        // a single click.
        clickPending_ = false;
        unschedule(kClickKey);
        kind_ = E_INPUT_DOUBLE_CLICK;
    }
    report();
    // Cleared after the report, so a callback can still read the stroke through getRecordedPoints.
    points_.clear();
}

void CTouchManager::onTouchCancelled() {
    clearEffect();
    // A cancelled touch also drops an earlier tap still waiting for its partner, and neither is
    // reported.
    clickPending_ = false;
    unschedule(kClickKey);
    points_.clear();
}

void CTouchManager::clearEffect() {
    effect_->removeAllChildren();
    effect_->setVisible(false);
}

void CTouchManager::report() {
    const auto kind = static_cast<E_INPUT_KIND>(kind_);
    // This relies on the order of the enum: 0 and 1 go to the point callback, while the stroke
    // kinds from 2 up to unknown (34) go to the gesture callback.
    if (kind_ > E_INPUT_DOUBLE_CLICK) {
        if (onGesture_) {
            // Calling a copy keeps the running function alive even if the callback replaces the
            // stored one.
            auto call = onGesture_;
            call(kind);
        }
    } else if (onPoint_) {
        auto call = onPoint_;
        call(kind, endLocation_);
    }
}

bool CTouchManager::onTarget(const perch::Vec2& p) const {
    const auto target = target_.lock();
    return target && GTools::getInstance()->toWorldRect(target.get()).contains(p);
}

void CTouchManager::Click(float /*elapsed*/) {
    if (!clickPending_) {
        return;
    }
    auto keep = self();
    kind_ = E_INPUT_CLICK;
    // Cleared before the callback, which therefore sees no click pending.
    clickPending_ = false;
    if (onPoint_) {
        auto call = onPoint_;
        call(E_INPUT_CLICK, endLocation_);
    }
    points_.clear();
}

void CTouchManager::FingerJudge() {
    // A long press with no recorded points becomes a click that is reported at once, without the
    // target check or the double-click wait of a short tap.
    if (points_.empty()) {
        kind_ = E_INPUT_CLICK;
        return;
    }
    kind_ = E_INPUT_UNKNOWN;
    const FingerRecognizer::Path2D stroke = points_;
    const FingerRecognizer::RecognitionResult result = recognizer_.recognize(stroke);
    perch::log("gesture score = %f", result.score);
    // A score of exactly 0.5 stays unknown, which is still reported to the gesture callback.
    if (result.score > kMinScore) {
        kind_ = result.kind;
    }
}
