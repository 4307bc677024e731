#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Scene.h"
#include "engine/events/EventDispatcher.h"
#include "gesture/GeometricRecognizer.h"
#include "gesture/InputKind.h"
#include "gesture/Point2D.h"

// Watches single touches over a target node and classifies each finished touch as a click, a
// double click or a one-stroke gesture. Clicks and double clicks go to the point callback with
// where the touch ended; strokes (and unrecognised ones) go to the gesture callback.
//
// A touch that lasts more than 199 ms is judged as a stroke from the points it moved through
// (no move at all is a click). A shorter touch on the target is a click, reported 0.2 s later
// unless a second short touch on the target makes it a double click first. A short touch
// elsewhere repeats the previous kind.
class CTouchManager : public perch::Layer {
public:
    using PointCallback =
        std::function<void(FingerRecognizer::E_INPUT_KIND, const FingerRecognizer::Point2D&)>;
    using GestureCallback = std::function<void(FingerRecognizer::E_INPUT_KIND)>;

    static constexpr const char* kTouchEffectFile = "animation/TouchEffect.plist";
    static constexpr int kEffectZOrder = 10;
    // A touch longer than this is a stroke.
    static constexpr int64_t kClickMaxMs = 199;
    // How long a click waits for a second one.
    static constexpr float kDoubleClickSeconds = 0.2f;
    // A stroke scoring at or below this is unknown.
    static constexpr double kMinScore = 0.5;

    // Null when there is no target. The callbacks may be empty.
    static std::shared_ptr<CTouchManager> create(perch::Node* target, PointCallback onPoint,
                                                 GestureCallback onGesture);
    // Member callbacks of the target; they are not called once the target is gone.
    template <typename T>
    static std::shared_ptr<CTouchManager> create(
        T* target,
        void (T::*onPoint)(FingerRecognizer::E_INPUT_KIND, const FingerRecognizer::Point2D&),
        void (T::*onGesture)(FingerRecognizer::E_INPUT_KIND)) {
        if (target == nullptr) {
            return nullptr;
        }
        std::weak_ptr<perch::Object> alive = target->weak_from_this();
        PointCallback point;
        if (onPoint != nullptr) {
            point = [alive, target, onPoint](FingerRecognizer::E_INPUT_KIND kind,
                                             const FingerRecognizer::Point2D& at) {
                if (auto keep = alive.lock()) {
                    (target->*onPoint)(kind, at);
                }
            };
        }
        GestureCallback gesture;
        if (onGesture != nullptr) {
            gesture = [alive, target, onGesture](FingerRecognizer::E_INPUT_KIND kind) {
                if (auto keep = alive.lock()) {
                    (target->*onGesture)(kind);
                }
            };
        }
        return create(static_cast<perch::Node*>(target), std::move(point), std::move(gesture));
    }

    CTouchManager() = default;
    bool initWithTarget(perch::Node* target, PointCallback onPoint, GestureCallback onGesture);

    // Installs the touch listener (once; it does not swallow touches) or removes it.
    virtual void addTouchCallback();
    virtual void removeTouchCallback();
    bool hasTouchCallback() const { return listener_ != nullptr; }

    // Classifies the recorded stroke into the current kind.
    virtual void FingerJudge();
    // The delayed single click; does nothing unless a click is pending.
    virtual void Click(float elapsed);
    // Milliseconds of the engine's clock (the frame clock: virtual in headless runs and tests).
    static int64_t MilliSecondNow();

    virtual int getKind() const { return kind_; }
    virtual bool isClickPending() const { return clickPending_; }
    virtual const FingerRecognizer::Point2D& getLastEndLocation() const { return endLocation_; }
    virtual const FingerRecognizer::Path2D& getRecordedPoints() const { return points_; }
    virtual perch::Node* getEffectNode() const { return effect_.get(); }
    virtual FingerRecognizer::GeometricRecognizer& getRecognizer() { return recognizer_; }

    // Design points (y up) to view coordinates (y down from the top of the design area).
    static FingerRecognizer::Point2D toViewPoint(const perch::Vec2& designPoint);

private:
    bool onTouchBegan(perch::Touch& touch);
    void onTouchMoved(perch::Touch& touch);
    void onTouchEnded(perch::Touch& touch);
    void onTouchCancelled();
    void clearEffect();
    void report();
    bool onTarget(const perch::Vec2& designPoint) const;

    std::weak_ptr<perch::Node> target_;
    PointCallback onPoint_;
    GestureCallback onGesture_;
    std::shared_ptr<perch::TouchListener> listener_;
    FingerRecognizer::Path2D points_;
    FingerRecognizer::GeometricRecognizer recognizer_;
    std::shared_ptr<perch::Node> effect_;
    int64_t touchStartMs_ = 0;
    FingerRecognizer::Point2D endLocation_;
    int kind_ = FingerRecognizer::E_INPUT_CLICK;
    bool clickPending_ = false;
};
