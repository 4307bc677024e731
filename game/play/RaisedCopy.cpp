#include "play/RaisedCopy.h"

std::shared_ptr<RaisedCopy> RaisedCopy::create(const std::shared_ptr<perch::Node>& target,
                                               std::function<bool()> shown) {
    auto copy = std::make_shared<RaisedCopy>();
    copy->target_ = target;
    copy->shown_ = std::move(shown);
    copy->setName("RaisedCopy");
    return copy;
}

void RaisedCopy::visit(perch::Renderer& renderer, const perch::DrawState& parent) {
    drew_ = false;
    auto target = target_.lock();
    if (!target || !isVisible() || (shown_ && !shown_())) {
        return;
    }
    // The target's own visit checks only its own flag; a hidden parent hides it too.
    if (target->getParent() == nullptr || !target->isVisibleInTree()) {
        return;
    }
    perch::DrawState state = parent;
    state.transform = target->getParent()->nodeToWorldTransform();
    target->visit(renderer, state);
    drew_ = true;
}
