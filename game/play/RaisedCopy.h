#pragma once

#include <functional>
#include <memory>

#include "engine/core/Node.h"

// Draws another node a second time, exactly where it stands, at this node's depth: a figure on
// the board that reaches up into the HUD shows above it there. It owns nothing and takes no
// touches; it draws nothing while the node (or one of its parents) is hidden, once the node has
// gone, or while `shown` says no (a dialog open over the screen must cover the figure).
class RaisedCopy : public perch::Node {
public:
    static std::shared_ptr<RaisedCopy> create(const std::shared_ptr<perch::Node>& target,
                                              std::function<bool()> shown);

    void visit(perch::Renderer& renderer, const perch::DrawState& parent) override;

    // Whether the last frame drew the copy (for tests).
    bool drewLastFrame() const { return drew_; }

private:
    std::weak_ptr<perch::Node> target_;
    std::function<bool()> shown_;
    bool drew_ = false;
};
