#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Stage.h"

namespace perch {

std::shared_ptr<Widget> Widget::create() {
    return createInit<Widget>();
}

Widget::Widget() = default;

// The dispatcher holds only a weak reference to this node, so an entry left behind by a widget
// that is destroyed without leaving the scene simply expires.
Widget::~Widget() = default;

// --- touches ---------------------------------------------------------------------------------

void Widget::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    if (listener_) {
        listener_->setSwallowTouches(swallow);
    }
}

bool Widget::containsWorldPoint(const Vec2& worldPoint) const {
    const Affine m = nodeToWorldTransform();
    // A widget squashed to nothing (scale 0 while popping in) covers no point.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-9f) {
        return false;
    }
    // Undoing the transform covers rotation and scale: for a 100 x 50 widget with its corner at
    // the world origin, scaled by 2, (150, 60) maps to (75, 30), which is inside.
    const Vec2 local = m.inverse().apply(worldPoint);
    const Size& s = getContentSize();
    return Rect(0, 0, s.width, s.height).contains(local);
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    return enabled_ && isVisibleInTree() && containsWorldPoint(worldPoint) &&
           !isClippedAt(worldPoint);
}

bool Widget::handleWheel(const Vec2& worldPoint, float notches) {
    if (!touchEnabled_ || !hitTest(worldPoint)) {
        return false;
    }
    // A row of a list: the list under it scrolls.
    for (Node* p = getParent(); p != nullptr; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p); w != nullptr && w->scrollsByWheel()) {
            return w->handleWheel(worldPoint, notches);
        }
    }
    // What swallows a touch here (a dialog's backdrop) covers the lists below from the wheel too.
    return swallow_;
}

bool Widget::isClippedAt(const Vec2& worldPoint) const {
    // Starts at the parent, so the widget's own clipping is not counted, and passes over plain
    // nodes, since a clipping widget at any height hides the point.
    for (const Node* p = getParent(); p != nullptr; p = p->getParent()) {
        const auto* w = dynamic_cast<const Widget*>(p);
        if (w != nullptr && w->clipsTouches() && !w->containsWorldPoint(worldPoint)) {
            return true;
        }
    }
    return false;
}

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (!enabled_) {
        setHighlighted(false);
    }
    onEnabledChanged();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    onHighlightChanged();
}

void Widget::fireTouch(TouchEventType type) {
    if (touchListener_) {
        // A copy: the listener may replace itself.
        auto cb = touchListener_;
        cb(this, type);
    }
}

void Widget::propagateTouch(TouchEventType type, const Touch& touch) {
    if (Widget* p = getParentWidget()) {
        p->interceptTouchEvent(type, this, touch);
    }
}

// sender stays the widget that was touched all the way up, so an ancestor overriding this can call
// cancelTouch() on it.
void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch) {
    if (Widget* p = getParentWidget()) {
        p->interceptTouchEvent(type, sender, touch);
    }
}

void Widget::cancelTouch() {
    if (!tracking_ || stolen_) {
        return;
    }
    // tracking_ stays set, so ancestors still receive the later moves and the release while this
    // widget stays silent.
    stolen_ = true;
    setHighlighted(false);
    // A steal during Began comes before the listener has heard anything, so it gets no Canceled
    // either.
    if (beganFired_) {
        fireTouch(TouchEventType::Canceled);
    }
}

bool Widget::handleTouchBegan(const Touch& touch) {
    if (!touchEnabled_ || !hitTest(touch.location)) {
        return false;
    }
    // Set before ancestors are told, because cancelTouch() ignores a widget that is not tracking.
    tracking_ = true;
    stolen_ = false;
    beganFired_ = false;
    // Ancestors see the touch first: a moving list stops and keeps this tap for itself.
    propagateTouch(TouchEventType::Began, touch);
    if (stolen_ || !tracking_) {
        return true;  // still claimed, so the rest of the touch reaches the list through us
    }
    setHighlighted(true);
    beganFired_ = true;
    fireTouch(TouchEventType::Began);
    return true;
}

void Widget::handleTouchMoved(const Touch& touch) {
    if (!tracking_) {
        return;
    }
    propagateTouch(TouchEventType::Moved, touch);
    // An ancestor may just have called cancelTouch(), or taken the widget out of the scene, where
    // onExit() clears tracking_.
    if (stolen_ || !tracking_) {
        return;
    }
    // The pressed look follows the finger in and out of the widget.
    setHighlighted(hitTest(touch.location));
    fireTouch(TouchEventType::Moved);
}

void Widget::handleTouchEnded(const Touch& touch) {
    if (!tracking_) {
        return;
    }
    // Cleared before ancestors hear of the release, so a cancelTouch() from there does nothing;
    // stolen_ below thus stems from an earlier phase.
    tracking_ = false;
    propagateTouch(TouchEventType::Ended, touch);
    if (stolen_) {
        stolen_ = false;
        return;
    }
    // Turned off or hidden during the touch: the release is no click.
    const bool inside = touchEnabled_ && hitTest(touch.location);
    setHighlighted(false);
    if (!inside) {
        fireTouch(TouchEventType::Canceled);
        return;
    }
    fireTouch(TouchEventType::Ended);
    if (clickListener_) {
        auto cb = clickListener_;
        cb(this);
    }
}

void Widget::handleTouchCancelled(const Touch& touch) {
    if (!tracking_) {
        return;
    }
    tracking_ = false;
    propagateTouch(TouchEventType::Canceled, touch);
    if (stolen_) {
        stolen_ = false;
        return;
    }
    setHighlighted(false);
    fireTouch(TouchEventType::Canceled);
}

void Widget::onEnter() {
    // Placed before the children enter, so each child places itself inside a parent that
    // already has its final size.
    suppressChildLayout_ = true;
    applyParentLayout();
    suppressChildLayout_ = false;
    Node::onEnter();
    if (touchEnabled_) {
        listenForTouches();
    }
}

// Turning touches off leaves the listener registered; handleTouchBegan() refuses new touches
// instead, and the release of a touch in progress counts as Canceled.
void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (enabled && isRunning()) {
        listenForTouches();
    }
}

void Widget::listenForTouches() {
    if (listener_) {
        return;
    }
    listener_ = TouchListener::create();
    listener_->setSwallowTouches(swallow_);
    listener_->onTouchBegan = [this](Touch& t, Event&) { return handleTouchBegan(t); };
    listener_->onTouchMoved = [this](Touch& t, Event&) { handleTouchMoved(t); };
    listener_->onTouchEnded = [this](Touch& t, Event&) { handleTouchEnded(t); };
    listener_->onTouchCancelled = [this](Touch& t, Event&) { handleTouchCancelled(t); };
    listener_->onWheel = [this](Vec2 p, float notches) { return handleWheel(p, notches); };
    Stage::current().events().addListener(listener_, this);
}

void Widget::onExit() {
    if (listener_) {
        Stage::current().events().removeListener(listener_.get());
        listener_.reset();
    }
    // A touch cut short by leaving the scene ends quietly: no callbacks into a leaving form.
    tracking_ = false;
    stolen_ = false;
    setHighlighted(false);
    Node::onExit();
}

// --- placement -------------------------------------------------------------------------------

Widget* Widget::getParentWidget() const {
    for (Node* p = getParent(); p != nullptr; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p)) {
            return w;
        }
    }
    return nullptr;
}

// Takes effect at once when there is a parent; without one the setting waits for a later layout
// pass, such as the one in onEnter().
void Widget::setPositionType(PositionType type) {
    positionType_ = type;
    applyParentLayout();
}

void Widget::setPositionPercent(const Vec2& percent) {
    positionPercent_ = percent;
    applyParentLayout();
}

void Widget::setSizeType(SizeType type) {
    sizeType_ = type;
    applyParentLayout();
}

void Widget::setSizePercent(const Vec2& percent) {
    sizePercent_ = percent;
    applyParentLayout();
}

void Widget::setPosition(const Vec2& p) {
    // Percent layout calls Node::setPosition() instead, because this override would switch the
    // type back to Absolute.
    positionType_ = PositionType::Absolute;
    Node::setPosition(p);
}

void Widget::setContentSize(const Size& s) {
    sizeType_ = SizeType::Absolute;
    // Kept even while the widget ignores it: after a request for 300 x 80 it takes that size once
    // ignoreContentAdaptWithSize(false) is called.
    customSize_ = s;
    applyCustomSize();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    ignoreSize_ = ignore;
    applyCustomSize();
}

void Widget::naturalSizeChanged() {
    if (ignoreSize_) {
        applyContentSize(naturalSize());
    }
}

void Widget::applyCustomSize() {
    applyContentSize(ignoreSize_ ? naturalSize() : customSize_);
}

void Widget::applyContentSize(const Size& s) {
    // Compared first, because the two are equal once the node has the size; on a real change
    // onSizeChanged() comes through onContentSizeChanged().
    const bool changed = !(s == getContentSize());
    Node::setContentSize(s);
    if (!changed) {
        // Subclasses still mirror the request (a text area toggled on at the same size).
        onSizeChanged();
    }
}

void Widget::onContentSizeChanged() {
    onSizeChanged();
    if (!suppressChildLayout_) {
        layoutChildren();
    }
}

void Widget::applyParentLayout() {
    // The direct parent counts here, widget or not. With a parent of 800 x 600, a size percent of
    // (0.5, 0.25) gives 400 x 150 and a position percent of (0.5, 1) gives (400, 600).
    const Node* parent = getParent();
    if (parent == nullptr) {
        return;
    }
    const Size& ps = parent->getContentSize();
    if (sizeType_ == SizeType::Percent) {
        customSize_ = Size(sizePercent_.x * ps.width, sizePercent_.y * ps.height);
        applyCustomSize();
    }
    if (positionType_ == PositionType::Percent) {
        Node::setPosition(Vec2(positionPercent_.x * ps.width, positionPercent_.y * ps.height));
    }
}

void Widget::refreshLayout() {
    // Holds back the pass that a changed size would start, so the descendants are laid out once
    // below, whether the size changed or not.
    suppressChildLayout_ = true;
    applyParentLayout();
    suppressChildLayout_ = false;
    layoutChildren();
}

void Widget::layoutChildren() {
    layoutWidgetsUnder(*this);
}

// Plain nodes are not placed themselves but are searched for widgets; the search stops at a
// widget, whose refreshLayout() carries on below it.
void Widget::layoutWidgetsUnder(Node& node) {
    // A copy: a resize hook may reorder children.
    auto children = node.getChildren();
    for (auto& c : children) {
        if (auto* w = dynamic_cast<Widget*>(c.get())) {
            w->refreshLayout();
        } else {
            layoutWidgetsUnder(*c);
        }
    }
}

// --- internal parts and cloning --------------------------------------------------------------

void Widget::addInternalChild(const std::shared_ptr<Node>& child, int localZ) {
    if (!child) {
        return;
    }
    internal_.push_back(child.get());
    addChild(child, localZ);
}

void Widget::removeInternalChild(Node* child) {
    // Entries are compared by address, so a stale one could later mark an unrelated node as
    // internal.
    std::erase(internal_, child);
    removeChild(child);
}

bool Widget::isInternalChild(const Node* child) const {
    return std::find(internal_.begin(), internal_.end(), child) != internal_.end();
}

std::shared_ptr<Widget> Widget::createCloneInstance() const {
    return Widget::create();
}

void Widget::copyProperties(const Widget& src) {
    setName(src.getName());
    setTag(src.getTag());
    setLocalZOrder(src.getLocalZOrder());
    setVisible(src.isVisible());
    setOpacity(src.getOpacity());
    setColor(src.getColor());
    setAnchorPoint(src.getAnchorPoint());
    // The node's setter leaves the position type alone; the layout fields below are likewise
    // copied directly, so no placement runs on half-copied values.
    Node::setPosition(src.getPosition());
    setScaleX(src.getScaleX());
    setScaleY(src.getScaleY());
    setRotation(src.getRotation());

    setTouchEnabled(src.touchEnabled_);
    setSwallowTouches(src.swallow_);
    setEnabled(src.enabled_);
    positionType_ = src.positionType_;
    positionPercent_ = src.positionPercent_;
    sizeType_ = src.sizeType_;
    sizePercent_ = src.sizePercent_;
    customSize_ = src.customSize_;
    ignoreSize_ = src.ignoreSize_;
    // May call naturalSize(), so subclasses that measure their content fill it before calling this
    // method.
    applyCustomSize();
}

void Widget::copyClonedChildren(const Widget& src) {
    for (const auto& child : src.getChildren()) {
        if (src.isInternalChild(child.get())) {
            continue;
        }
        // Widgets under a skipped plain node are left out with it.
        if (const auto* w = dynamic_cast<const Widget*>(child.get())) {
            addChild(w->clone(), w->getLocalZOrder());
        }
    }
}

// Children are added before the final size is applied, so if it differs from the copied one they
// are laid out again inside it.
std::shared_ptr<Widget> Widget::clone() const {
    auto copy = createCloneInstance();
    if (!copy) {
        return nullptr;
    }
    copy->copyProperties(*this);
    copy->copyClonedChildren(*this);
    // The source's size is what the layout made of it; the copy starts out the same.
    copy->applyContentSize(getContentSize());
    return copy;
}

}  // namespace perch
