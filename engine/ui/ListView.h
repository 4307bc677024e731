#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/ui/Panel.h"

namespace perch {

// A scrolling list of widgets laid out one after another, top to bottom or left to right, in an
// inner container that moves under the finger. A tap on an item reaches the item; once the
// finger travels more than kDragThreshold along the list the list takes the touch over (the item
// gets Canceled) and scrolls. On release the content keeps gliding and slows down, and content
// pulled past either end springs back; both run on the frame clock. The list clips its items to
// its rectangle (setClippingEnabled(false) lets them show outside); items outside the rectangle
// cannot be touched either way.
class ListView : public Panel {
public:
    enum class Direction { Vertical, Horizontal };
    // Where items sit across the list: left/top, centre, right/bottom.
    enum class Gravity { Start, Center, End };

    static constexpr float kDragThreshold = 10.0f;  // points along the list
    // How far one notch of the mouse wheel scrolls.
    static constexpr float kWheelStep = 90.0f;

    static std::shared_ptr<ListView> create();
    ListView();
    bool init() override { return true; }

    void setDirection(Direction d);
    Direction getDirection() const { return direction_; }
    void setGravity(Gravity g);
    Gravity getGravity() const { return gravity_; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    void setScrollBarEnabled(bool enabled) { scrollBarEnabled_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    // Items cut by the list's edge fade with how much of them is hidden: the part of the next
    // row that shows says the list goes on.
    void setEdgeFade(bool fade);
    bool isEdgeFade() const { return edgeFade_; }

    // Appends a widget that has no parent yet; the list places it.
    void pushBackCustomItem(const std::shared_ptr<Widget>& item);
    void removeItem(size_t index);
    void removeAllItems();
    // In list order.
    std::vector<std::shared_ptr<Widget>> getItems() const;
    Widget* getItem(size_t index) const;
    Widget* getInnerContainer() const { return inner_.get(); }
    // Places the items again; the list does it itself when items come and go or it resizes.
    void doLayout();

    // How far the content is scrolled from its start (top or left), in points; beyond
    // 0..getMaxScrollOffset() while pulled past an end.
    float getScrollOffset() const { return offset_; }
    float getMaxScrollOffset() const;
    // Jumps (clamped) and stops any motion.
    void jumpToOffset(float offset);
    bool isDragging() const { return dragging_; }
    // Dragged, gliding or springing back.
    bool isScrolling() const;

    void onEnter() override;
    void update(float dt) override;

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    void copyClonedChildren(const Widget& source) override;
    void onSizeChanged() override;
    bool handleTouchBegan(const Touch& touch) override;
    void handleTouchMoved(const Touch& touch) override;
    void handleTouchEnded(const Touch& touch) override;
    void handleTouchCancelled(const Touch& touch) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch) override;
    bool clipsTouches() const override { return true; }
    // Either wheel direction scrolls the list along its own direction; up goes to its start.
    bool handleWheel(const Vec2& worldPoint, float notches) override;
    bool scrollsByWheel() const override { return true; }

private:
    struct Sample {
        double time;
        float offset;
    };

    void beginTracking(Widget* source, const Touch& touch);
    void trackMove(Widget* source, const Touch& touch);
    void endTracking(Widget* source);
    void startDrag(Widget* source);
    void applyOffset();
    void fadeEdges();
    float viewLength() const;
    void recordSample();

    std::shared_ptr<Widget> inner_;
    std::shared_ptr<Node> scrollBar_;
    Direction direction_ = Direction::Vertical;
    Gravity gravity_ = Gravity::Center;
    float margin_ = 0;
    bool scrollBarEnabled_ = true;
    bool edgeFade_ = false;
    float contentLength_ = 0;  // items and margins along the list
    size_t laidOutCount_ = 0;

    float offset_ = 0;
    float velocity_ = 0;  // points per second, in offset terms
    bool following_ = false;
    bool dragging_ = false;
    std::weak_ptr<Widget> source_;
    int touchId_ = 0;
    Vec2 touchStart_;
    Vec2 startLocal_;
    Vec2 lastLocal_;
    std::deque<Sample> samples_;
};

}  // namespace perch
