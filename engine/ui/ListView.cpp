/*
 * Keeps a line of widgets inside inner_ and scrolls it by changing offset_, which applyOffset
 * turns into inner_'s position. Touches arrive from the list's own handlers or, through
 * interceptTouchEvent, from an item, and both feed beginTracking, trackMove and endTracking. Those
 * turn a touch into a drag once it passes the threshold and leave a release speed in velocity_.
 * From then on update glides the content and springs it back when offset_ lies outside
 * 0..getMaxScrollOffset(). doLayout places the items and recomputes contentLength_, from which
 * that upper limit follows.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Renderer.h"
#include "engine/core/Stage.h"

namespace perch {
namespace {

// Motion tuning, per second of frame time.
constexpr float kFriction = 2.5f;            // gliding speed falls to 8% in a second
constexpr float kOverscrollDamping = 20.0f;  // gliding past an end stops quickly
constexpr float kSpring = 12.0f;             // pulled-out content returns in about half a second
constexpr float kStopSpeed = 8.0f;           // points per second
constexpr float kMaxSpeed = 4000.0f;
constexpr float kDragResistance = 0.5f;  // finger movement that counts while past an end
constexpr double kVelocityWindow = 0.1;  // seconds of drag that set the release speed

// A thin bar along the list's trailing edge showing where the view is.
class ScrollIndicator : public Node {
public:
    void draw(Renderer& renderer, const DrawState& state) override {
        // The settings and offset are read from the parent at each draw, so the indicator must be
        // a direct child of the list and keeps no state of its own.
        const auto* list = dynamic_cast<const ListView*>(getParent());
        if (list == nullptr || !list->isScrollBarEnabled() || list->getMaxScrollOffset() <= 0) {
            return;
        }
        const float maxOffset = list->getMaxScrollOffset();
        const Size& view = list->getContentSize();
        const bool vertical = list->getDirection() == ListView::Direction::Vertical;
        const float viewLen = vertical ? view.height : view.width;
        const float contentLen = viewLen + maxOffset;
        // The bar takes the same share of the view as the view takes of the content, but at least
        // 20 points. A 400-point view with 600 points left to scroll has 1000 points of content
        // and a 160-point bar.
        const float barLen = std::max(20.0f, viewLen * viewLen / contentLen);
        // Clamped because offset_ runs past both ends during a pull; the bar then rests at the end
        // of its track. At offset 300 of 600 the 160-point bar leads by 120 of the 240 free
        // points.
        const float t = std::clamp(list->getScrollOffset() / maxOffset, 0.0f, 1.0f);
        const float lead = (viewLen - barLen) * t;  // from the start edge
        constexpr float kThickness = 4.0f;
        constexpr float kInset = 2.0f;
        // y grows upwards, so the distance from the top is subtracted from the view height: 400 -
        // 120 - 160 puts the bar's bottom at 120.
        Rect bar = vertical ? Rect(view.width - kThickness - kInset, view.height - lead - barLen,
                                   kThickness, barLen)
                            : Rect(lead, kInset, barLen, kThickness);
        DrawState look = state;
        look.color = {static_cast<uint8_t>(state.color.r / 2),
                      static_cast<uint8_t>(state.color.g / 2),
                      static_cast<uint8_t>(state.color.b / 2)};
        look.opacity = state.opacity * 0.6f;
        renderer.drawQuad(nullptr, look, bar, Rect(0, 0, 1, 1));
    }
};

}  // namespace

std::shared_ptr<ListView> ListView::create() {
    return createInit<ListView>();
}

// inner_ is made in the initializer list because doLayout and applyOffset use it without a null
// check.
ListView::ListView() : inner_(Widget::create()) {
    setTouchEnabled(true);
    setClippingEnabled(true);
    addInternalChild(inner_, 0);
    scrollBar_ = std::make_shared<ScrollIndicator>();
    // Added to the list and not to inner_, so the bar stays put while the content moves and does
    // not count as an item.
    addInternalChild(scrollBar_, 1);
}

// An offset along the old direction means nothing along the new one, so scrolling restarts from
// the beginning.
void ListView::setDirection(Direction d) {
    direction_ = d;
    offset_ = 0;
    velocity_ = 0;
    doLayout();
}

void ListView::setGravity(Gravity g) {
    gravity_ = g;
    doLayout();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    doLayout();
}

void ListView::pushBackCustomItem(const std::shared_ptr<Widget>& item) {
    if (!item || item->getParent() != nullptr) {
        log("ListView '%s': item ignored (null or already placed)", getName().c_str());
        return;
    }
    inner_->addChild(item);
    doLayout();
}

void ListView::removeItem(size_t index) {
    if (Widget* item = getItem(index)) {
        inner_->removeChild(item);
        doLayout();
    }
}

void ListView::removeAllItems() {
    inner_->removeAllChildren();
    doLayout();
}

// Builds a new vector of owning pointers, leaving out children that are not widgets. Indexes in
// getItem and removeItem count in this filtered list, not in inner_'s children.
std::vector<std::shared_ptr<Widget>> ListView::getItems() const {
    std::vector<std::shared_ptr<Widget>> items;
    for (const auto& c : inner_->getChildren()) {
        if (auto w = std::dynamic_pointer_cast<Widget>(c)) {
            items.push_back(std::move(w));
        }
    }
    return items;
}

Widget* ListView::getItem(size_t index) const {
    auto items = getItems();
    return index < items.size() ? items[index].get() : nullptr;
}

float ListView::viewLength() const {
    const Size& s = getContentSize();
    return direction_ == Direction::Vertical ? s.height : s.width;
}

// Zero when the content is shorter than the view, so such a list has no scroll range and is pulled
// straight back.
float ListView::getMaxScrollOffset() const {
    return std::max(0.0f, contentLength_ - viewLength());
}

void ListView::doLayout() {
    const auto items = getItems();
    // update compares this count with the live one to notice children that came or went without a
    // call to doLayout.
    laidOutCount_ = inner_->getChildrenCount();
    const Size view = getContentSize();
    const bool vertical = direction_ == Direction::Vertical;

    // An item's room in the list is its scaled size; fabs keeps the size positive for a mirrored
    // item with negative scale.
    auto boxOf = [](const Widget& w) {
        const Size& s = w.getContentSize();
        return Size(s.width * std::fabs(w.getScaleX()), s.height * std::fabs(w.getScaleY()));
    };
    float total = 0;
    for (const auto& item : items) {
        const Size b = boxOf(*item);
        total += vertical ? b.height : b.width;
    }
    // Margins lie only between items. The check also keeps size() - 1 from wrapping round for an
    // empty list.
    if (items.size() > 1) {
        total += margin_ * static_cast<float>(items.size() - 1);
    }
    contentLength_ = total;

    // The container is never shorter than the view, so short vertical content sits at the top.
    // With a 300-point view, two 100-point items and a margin of 10, the total is 210 but the
    // cursor starts at 300, giving item bottoms at 200 and 90.
    const float innerLen = std::max(total, vertical ? view.height : view.width);
    inner_->setContentSize(vertical ? Size(view.width, innerLen) : Size(innerLen, view.height));

    // Items run from the top (vertical) or the left (horizontal).
    float cursor = vertical ? innerLen : 0;
    for (const auto& item : items) {
        const Size b = boxOf(*item);
        const Vec2 a = item->getAnchorPoint();
        const float across = vertical ? view.width - b.width : view.height - b.height;
        const float lead = gravity_ == Gravity::Start    ? 0
                           : gravity_ == Gravity::Center ? across * 0.5f
                                                         : across;
        Vec2 p;
        if (vertical) {
            const float bottom = cursor - b.height;
            // A position is where the anchor point goes, so the anchor's share of the box is added
            // to its lower left corner.
            p = {lead + a.x * b.width, bottom + a.y * b.height};
            cursor = bottom - margin_;
        } else {
            // Start is the top edge across a horizontal list.
            const float bottom = view.height - b.height - lead;
            p = {cursor + a.x * b.width, bottom + a.y * b.height};
            cursor += b.width + margin_;
        }
        // The qualified call goes straight to Node's version, past any override in the item's
        // class.
        item->Node::setPosition(p);
    }
    // While a touch is followed the content may rightly be pulled past an end, so a layout then
    // must not snap it back.
    if (!following_) {
        offset_ = std::clamp(offset_, 0.0f, getMaxScrollOffset());
    }
    applyOffset();
}

// Must follow each change of offset_, or the content and the edge fade lag behind it. For a
// vertical list, offset 0 lines up the tops: a 1000-point container in a 400-point view sits at
// -600, and reaches 0 at the full offset of 600.
void ListView::applyOffset() {
    if (direction_ == Direction::Vertical) {
        const float innerLen = inner_->getContentSize().height;
        inner_->Node::setPosition(Vec2(0, getContentSize().height - innerLen + offset_));
    } else {
        inner_->Node::setPosition(Vec2(-offset_, 0));
    }
    fadeEdges();
}

void ListView::setEdgeFade(bool fade) {
    edgeFade_ = fade;
    // fadeEdges writes the items' opacity, so turning the fade off has to make them solid again;
    // an opacity set on an item earlier is not restored.
    if (!fade) {
        for (const auto& item : getItems()) {
            item->setOpacity(255);
        }
    }
    fadeEdges();
}

void ListView::fadeEdges() {
    if (!edgeFade_) {
        return;
    }
    const bool vertical = direction_ == Direction::Vertical;
    const float view = viewLength();
    const Vec2 at = inner_->getPosition();
    for (const auto& item : getItems()) {
        const Size& s = item->getContentSize();
        const float len = vertical ? s.height * std::fabs(item->getScaleY())
                                   : s.width * std::fabs(item->getScaleX());
        if (len <= 0) {
            continue;
        }
        const Vec2 a = item->getAnchorPoint();
        // The item's extent along the list, in the list's own space.
        const float start = vertical ? at.y + item->getPositionY() - a.y * len
                                     : at.x + item->getPositionX() - a.x * len;
        const float end = start + len;
        // The overlap of the item with 0..view. It is negative for an item wholly outside, which
        // the clamp turns into 0. That item gets opacity 38, one half shown gets 92 and a whole
        // one 255.
        const float shown = std::clamp(std::min(end, view) - std::max(start, 0.0f), 0.0f, len);
        const float f = shown / len;
        // Whole items stay solid; a half-hidden one is about half there.
        item->setOpacity(static_cast<uint8_t>(std::lround(255.0f * (0.15f + 0.85f * f * f))));
    }
}

void ListView::jumpToOffset(float offset) {
    velocity_ = 0;
    offset_ = std::clamp(offset, 0.0f, getMaxScrollOffset());
    applyOffset();
}

// Refused during a drag, when the finger owns the offset. Positive notches lead towards the start:
// one notch at offset 200 jumps to 110. The event counts as handled even when the list is already
// at its end.
bool ListView::handleWheel(const Vec2& worldPoint, float notches) {
    if (!hitTest(worldPoint) || dragging_) {
        return false;
    }
    jumpToOffset(offset_ - notches * kWheelStep);
    return true;
}

bool ListView::isScrolling() const {
    return dragging_ || velocity_ != 0 || offset_ < 0 || offset_ > getMaxScrollOffset();
}

void ListView::onSizeChanged() {
    doLayout();
}

void ListView::onEnter() {
    Panel::onEnter();
    scheduleUpdate();
}

// --- touches ---------------------------------------------------------------------------------

bool ListView::handleTouchBegan(const Touch& touch) {
    if (!Panel::handleTouchBegan(touch)) {
        return false;
    }
    beginTracking(this, touch);
    return true;
}

void ListView::handleTouchMoved(const Touch& touch) {
    Panel::handleTouchMoved(touch);
    trackMove(this, touch);
}

void ListView::handleTouchEnded(const Touch& touch) {
    Panel::handleTouchEnded(touch);
    endTracking(this);
}

void ListView::handleTouchCancelled(const Touch& touch) {
    Panel::handleTouchCancelled(touch);
    endTracking(this);
}

// Touches that start on an item come this way with the item as sender. They take the same path as
// the list's own, and the sender tells trackMove and endTracking whose events to follow.
void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch) {
    switch (type) {
        case TouchEventType::Began:
            beginTracking(sender, touch);
            break;
        case TouchEventType::Moved:
            trackMove(sender, touch);
            break;
        case TouchEventType::Ended:
        case TouchEventType::Canceled:
            endTracking(sender);
            break;
    }
}

void ListView::beginTracking(Widget* source, const Touch& touch) {
    // An item that does not swallow lets the same touch reach the list too: follow it once.
    if (following_ && touch.id == touchId_ && touch.startLocation == touchStart_) {
        return;
    }
    following_ = true;
    dragging_ = false;
    source_ = source->selfAs<Widget>();
    touchId_ = touch.id;
    touchStart_ = touch.startLocation;
    // Measured in the list's own space, since inner_ moves under the finger and would distort the
    // distances.
    startLocal_ = lastLocal_ = convertToNodeSpace(touch.location);
    samples_.clear();
    // A touch on moving content stops it and is no tap.
    const bool moving = velocity_ != 0 || offset_ < 0 || offset_ > getMaxScrollOffset();
    velocity_ = 0;
    if (moving) {
        startDrag(source);
    }
}

void ListView::startDrag(Widget* source) {
    dragging_ = true;
    // Earlier samples go, so the release speed comes from this drag alone.
    samples_.clear();
    recordSample();
    source->cancelTouch();
}

void ListView::trackMove(Widget* source, const Touch& touch) {
    // One touch can be reported by both the item and the list. Only the source that began the
    // tracking counts, or each move would scroll twice.
    if (!following_ || source_.lock().get() != source) {
        return;
    }
    const Vec2 local = convertToNodeSpace(touch.location);
    const bool vertical = direction_ == Direction::Vertical;
    if (!dragging_) {
        const Vec2 d = local - startLocal_;
        if (std::fabs(vertical ? d.y : d.x) <= kDragThreshold) {
            return;
        }
        // The travel up to the threshold is dropped, so the content does not jump when the drag
        // starts: a finger 12 points in moves nothing, and going on to 15 scrolls by 3.
        lastLocal_ = local;
        startDrag(source);
        return;
    }
    const Vec2 d = local - lastLocal_;
    lastLocal_ = local;
    // Finger up (or left) brings later items into view.
    float step = vertical ? d.y : -d.x;
    if (offset_ < 0 || offset_ > getMaxScrollOffset()) {
        step *= kDragResistance;
    }
    offset_ += step;
    applyOffset();
    recordSample();
}

void ListView::recordSample() {
    const double now = Stage::current().getTime();
    samples_.push_back({now, offset_});
    while (!samples_.empty() && samples_.front().time < now - kVelocityWindow) {
        samples_.pop_front();
    }
}

// Does nothing for a source that is not being followed. A touch that never became a drag leaves
// velocity_ at the zero set by beginTracking.
void ListView::endTracking(Widget* source) {
    if (!following_ || source_.lock().get() != source) {
        return;
    }
    following_ = false;
    source_.reset();
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    // The release speed is the drag's over its last moments; a finger that rested first
    // lets go without throwing.
    recordSample();
    velocity_ = 0;
    if (samples_.size() >= 2) {
        const Sample& first = samples_.front();
        const Sample& last = samples_.back();
        const double span = last.time - first.time;
        // Samples taken at the same clock time would divide by zero. An offset going from 100 to
        // 160 within 0.1 seconds gives 600 points per second.
        if (span > 1e-6) {
            velocity_ = static_cast<float>((last.offset - first.offset) / span);
            velocity_ = std::clamp(velocity_, -kMaxSpeed, kMaxSpeed);
        }
    }
    samples_.clear();
}

// Layout and tracking are brought up to date before the motion step, which relies on the current
// maximum offset and on dragging_.
void ListView::update(float dt) {
    if (inner_->getChildrenCount() != laidOutCount_) {
        doLayout();  // an item left by removeFromParent
    }
    if (following_) {
        auto src = source_.lock();
        if (!src || !src->isTouchInProgress()) {
            // The touching widget went away mid-touch.
            following_ = false;
            dragging_ = false;
            source_.reset();
        }
    }
    if (dragging_ || dt <= 0) {
        return;
    }
    const float maxOffset = getMaxScrollOffset();
    float s = offset_;
    if (velocity_ != 0) {
        s += velocity_ * dt;
        const bool past = s < 0 || s > maxOffset;
        // Exponential decay makes the slowdown nearly independent of the frame rate. A release at
        // 1000 points per second glides about 400 points.
        velocity_ *= std::exp(-(past ? kOverscrollDamping : kFriction) * dt);
        if (std::fabs(velocity_) < kStopSpeed) {
            velocity_ = 0;
        }
    }
    const float target = std::clamp(s, 0.0f, maxOffset);
    if (s != target) {
        // Covers a fixed share of the remaining distance for a given dt, about 18% at 1/60 second,
        // so 100 points of pull become 82. That never quite arrives, hence the snap within half a
        // point.
        s += (target - s) * (1.0f - std::exp(-kSpring * dt));
        if (std::fabs(target - s) < 0.5f) {
            s = target;
            velocity_ = 0;
        }
    }
    if (s != offset_) {
        offset_ = s;
        applyOffset();
    }
}

// --- cloning ---------------------------------------------------------------------------------

std::shared_ptr<Widget> ListView::createCloneInstance() const {
    return ListView::create();
}

// Only settings are copied; offset, speed and touch state stay the clone's own. The fields are
// assigned directly, so no layout runs for them here.
void ListView::copyProperties(const Widget& source) {
    Panel::copyProperties(source);
    if (const auto* src = dynamic_cast<const ListView*>(&source)) {
        direction_ = src->direction_;
        gravity_ = src->gravity_;
        margin_ = src->margin_;
        scrollBarEnabled_ = src->scrollBarEnabled_;
        edgeFade_ = src->edgeFade_;
    }
}

void ListView::copyClonedChildren(const Widget& source) {
    Panel::copyClonedChildren(source);
    if (const auto* src = dynamic_cast<const ListView*>(&source)) {
        for (const auto& item : src->getItems()) {
            // Cloned items enter like new ones, so each is laid out with the clone's own
            // direction, gravity and margin.
            pushBackCustomItem(item->clone());
        }
    }
}

}  // namespace perch
