#pragma once

#include <memory>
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

private:
    std::vector<std::weak_ptr<Node>> nodes_;
    bool ticking_ = false;
};

}  // namespace perch
