#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/events/EventDispatcher.h"

namespace perch {

// What a widget's touch-phase listener is told. A touch that is released outside the widget,
// cancelled by the system, or taken over by a scrolling list ends with Canceled; Ended always
// means "released on the widget" and is followed by the click.
enum class TouchEventType { Began, Moved, Ended, Canceled };

// Base of every UI element: touch handling, enabled and pressed state, percent placement
// relative to the parent and deep cloning. A widget listens for touches only while it is in the
// running scene; it claims a touch that begins inside it when it is touch enabled, enabled and
// visible.
class Widget : public Node {
public:
    enum class PositionType { Absolute, Percent };
    enum class SizeType { Absolute, Percent };
    using ClickCallback = std::function<void(Widget*)>;
    using TouchCallback = std::function<void(Widget*, TouchEventType)>;

    static std::shared_ptr<Widget> create();
    Widget();
    ~Widget() override;
    bool init() override { return true; }

    // --- touches ---------------------------------------------------------------------------
    // A widget takes part in touch dispatch from the first time it is touch-enabled while in
    // the running scene: the many that never are (images, labels, footprints) cost a touch
    // nothing and change no order when they come and go.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A swallowing widget keeps the touches it claims from the widgets below it.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }
    // One listener of each kind; adding another replaces the previous one.
    void addClickEventListener(ClickCallback callback) { clickListener_ = std::move(callback); }
    void addTouchEventListener(TouchCallback callback) { touchListener_ = std::move(callback); }
    // True when the design point lies in the content rectangle, the widget is enabled and
    // visible in the tree, and no clipping ancestor (a list) hides the point.
    bool hitTest(const Vec2& worldPoint) const;
    // True when a clipping ancestor (a list) hides the point, so nothing of this widget is
    // drawn or touchable there.
    bool isClippedAt(const Vec2& worldPoint) const;
    bool isTouchInProgress() const { return tracking_; }
    // Ends the current touch for this widget: its touch listener gets Canceled and no click
    // follows. A scrolling list calls it when a drag starts on one of its items.
    void cancelTouch();

    // Disabled widgets ignore touches; buttons also change their look.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

    // --- placement -------------------------------------------------------------------------
    // Percent values are fractions of the parent's content size (1 = all of it). They are
    // applied whenever the widget enters the running scene, its parent widget is resized or
    // refreshLayout() is called, for the axes whose type is Percent. Setting an absolute
    // position or size switches that type back to Absolute; the percent values are kept.
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return positionType_; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return positionPercent_; }
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return sizeType_; }
    void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return sizePercent_; }
    // Places this widget from its parent's size, then its descendants.
    void refreshLayout();

    using Node::setPosition;
    void setPosition(const Vec2& p) override;
    // The size the layout asks for; widgets that ignore it keep their own size (an image's).
    void setContentSize(const Size& s) override;
    const Size& getCustomSize() const { return customSize_; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }

    // Nearest ancestor that is a widget, or null.
    Widget* getParentWidget() const;

    // A deep copy of this widget and its widget descendants with every property, but without
    // listeners, actions, timers, or children that are not widgets.
    std::shared_ptr<Widget> clone() const;

    void onEnter() override;
    void onExit() override;

protected:
    // A widget's own parts (an image renderer, a title) that clone() must not copy as children.
    void addInternalChild(const std::shared_ptr<Node>& child, int localZ);
    void removeInternalChild(Node* child);
    bool isInternalChild(const Node* child) const;

    // Cloning: a fresh object of the same class, then its properties, then its children.
    virtual std::shared_ptr<Widget> createCloneInstance() const;
    virtual void copyProperties(const Widget& source);
    virtual void copyClonedChildren(const Widget& source);

    // The size the widget takes when it ignores the layout's size; by default the custom size.
    virtual Size naturalSize() const { return customSize_; }
    // Subclasses call it when their natural size changed (new image, new text).
    void naturalSizeChanged();
    // Called after every change of the content size.
    virtual void onSizeChanged() {}
    virtual void onHighlightChanged() {}
    virtual void onEnabledChanged() {}

    // Touch phases as the dispatcher delivers them; lists extend them with dragging.
    virtual bool handleTouchBegan(const Touch& touch);
    virtual void handleTouchMoved(const Touch& touch);
    virtual void handleTouchEnded(const Touch& touch);
    virtual void handleTouchCancelled(const Touch& touch);
    // A descendant's touch passes through its ancestors first, so a list can take it over.
    // The default hands it on to the next ancestor widget.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch);
    // The mouse wheel at a point: a widget that takes touches there takes the wheel too (a list
    // scrolls, a row hands it to its list, a swallowing widget stops it).
    virtual bool handleWheel(const Vec2& worldPoint, float notches);
    virtual bool scrollsByWheel() const { return false; }
    // Whether touches outside this widget are hidden from its descendants.
    virtual bool clipsTouches() const { return false; }
    bool containsWorldPoint(const Vec2& worldPoint) const;

    // Sets the content size without touching the size type.
    void applyContentSize(const Size& s);

private:
    void onContentSizeChanged() final;
    void applyParentLayout();
    void applyCustomSize();
    void layoutChildren();
    static void layoutWidgetsUnder(Node& node);
    void propagateTouch(TouchEventType type, const Touch& touch);
    void fireTouch(TouchEventType type);

    bool touchEnabled_ = false;
    bool swallow_ = true;
    bool enabled_ = true;
    bool highlighted_ = false;
    ClickCallback clickListener_;
    TouchCallback touchListener_;
    std::shared_ptr<TouchListener> listener_;
    void listenForTouches();
    bool tracking_ = false;
    bool stolen_ = false;
    bool beganFired_ = false;

    PositionType positionType_ = PositionType::Absolute;
    SizeType sizeType_ = SizeType::Absolute;
    Vec2 positionPercent_;
    Vec2 sizePercent_;
    Size customSize_;
    bool ignoreSize_ = false;
    bool suppressChildLayout_ = false;

    std::vector<const Node*> internal_;
};

}  // namespace perch
