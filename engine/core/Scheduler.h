#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace perch {

class Node;

// Advances the timers and actions of the nodes in the running scene, in the order the nodes
// first asked for time. Nodes join when they have work and are running; the scheduler only
// holds weak references, so a node that goes away simply drops out.
class Scheduler {
public:
    void add(const std::shared_ptr<Node>& node);
    // Timers of every node, then actions of every node.
    void tick(float dt);
    void clear();
    size_t size() const { return nodes_.size(); }
    // The nodes that get time (for the debug checks).
    std::unordered_set<const Node*> heldNodes() const;

    // Frames ticked so far; the one being ticked while inside tick().
    uint64_t frame() const { return frame_; }
    bool isTicking() const { return ticking_; }
    // The first frame new work may advance in. Work started during a tick waits for the next
    // one, whichever node reaches the scheduler first, so timings never depend on node order.
    uint64_t firstFrameForNewWork() const { return ticking_ ? frame_ + 1 : frame_; }

private:
    std::vector<std::weak_ptr<Node>> nodes_;
    uint64_t frame_ = 0;
    bool ticking_ = false;
};

}  // namespace perch
