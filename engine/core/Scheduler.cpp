#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace perch {

void Scheduler::add(const std::shared_ptr<Node>& node) {
    nodes_.push_back(node);
}

void Scheduler::tick(float dt) {
    ++frame_;
    ticking_ = true;
    // Nodes that join during this frame start on the next one. The list may also be cleared by
    // a callback (a reset at shutdown), hence the bound on both sizes.
    const size_t n = nodes_.size();
    for (size_t i = 0; i < n && i < nodes_.size(); ++i) {
        // The lock keeps the node alive while its own callbacks remove or release it.
        if (auto node = nodes_[i].lock(); node && node->isRunning()) {
            node->stepTimers(dt);
        }
    }
    for (size_t i = 0; i < n && i < nodes_.size(); ++i) {
        if (auto node = nodes_[i].lock(); node && node->isRunning()) {
            node->stepActions(dt);
        }
    }
    ticking_ = false;
    std::erase_if(nodes_, [](const std::weak_ptr<Node>& w) {
        auto node = w.lock();
        if (!node) {
            return true;
        }
        if (!node->isRunning() || !node->hasScheduledWork()) {
            node->registered_ = false;
            return true;
        }
        return false;
    });
}

std::unordered_set<const Node*> Scheduler::heldNodes() const {
    std::unordered_set<const Node*> held;
    for (const auto& w : nodes_) {
        if (auto node = w.lock()) {
            held.insert(node.get());
        }
    }
    return held;
}

void Scheduler::clear() {
    for (auto& w : nodes_) {
        if (auto node = w.lock()) {
            node->registered_ = false;
        }
    }
    nodes_.clear();
}

}  // namespace perch
