/*
 * Each frame hideOriginals marks and hides the targets that would be drawn, visit shows a marked
 * one just long enough to draw it at this node's depth, and restoreOriginals makes the marked ones
 * visible again. The hidden flag of each target carries that decision through the three calls, so
 * they must run in that order.
 */
#include "play/RaisedCopy.h"

std::shared_ptr<RaisedCopy> RaisedCopy::create(std::vector<std::shared_ptr<perch::Node>> targets,
                                               std::function<bool()> shown) {
    auto copy = std::make_shared<RaisedCopy>();
    for (auto& t : targets) {
        if (t) {
            copy->targets_.push_back({t, false});
        }
    }
    copy->shown_ = std::move(shown);
    copy->setName("RaisedCopy");
    return copy;
}

void RaisedCopy::hideOriginals() {
    // An empty shown_ counts as yes.
    const bool raise = isVisible() && (!shown_ || shown_());
    for (Target& t : targets_) {
        auto node = t.node.lock();
        // Only what would be drawn: a hidden node stays hidden, and stays as it was.
        t.hidden = raise && node && node->getParent() != nullptr && node->isVisibleInTree();
        if (t.hidden) {
            node->setVisible(false);
        }
    }
}

void RaisedCopy::restoreOriginals() {
    for (Target& t : targets_) {
        if (auto node = t.node.lock(); node && t.hidden) {
            node->setVisible(true);
        }
        t.hidden = false;
    }
}

void RaisedCopy::visit(perch::Renderer& renderer, const perch::DrawState& parent) {
    drew_ = false;
    for (const Target& t : targets_) {
        auto node = t.node.lock();
        if (!node || !t.hidden || node->getParent() == nullptr) {
            continue;
        }
        perch::DrawState state = parent;
        // The node draws under its own parent's world transform, so its position on screen does
        // not change.
        state.transform = node->getParent()->nodeToWorldTransform();
        node->setVisible(true);
        node->visit(renderer, state);
        node->setVisible(false);
        drew_ = true;
    }
}
