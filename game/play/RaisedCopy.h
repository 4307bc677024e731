#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Node.h"

// Draws other nodes, exactly where they stand, at this node's depth instead of their own: a
// figure on the board that reaches up into the HUD shows above it there, and the texts that rise
// from the board above the figure. It owns nothing and takes no touches. While `shown` says no (a
// dialog is open over the screen and must cover them) the nodes draw in their own place as ever.
//
// The nodes are taken out of their own place only for the frame's drawing: the owner of both
// draws calls hideOriginals() before and restoreOriginals() after it.
class RaisedCopy : public perch::Node {
public:
    static std::shared_ptr<RaisedCopy> create(std::vector<std::shared_ptr<perch::Node>> targets,
                                              std::function<bool()> shown);

    void hideOriginals();
    void restoreOriginals();
    void visit(perch::Renderer& renderer, const perch::DrawState& parent) override;

    // Whether the last frame drew the nodes here (for tests).
    bool drewLastFrame() const { return drew_; }

private:
    struct Target {
        std::weak_ptr<perch::Node> node;
        bool hidden = false;  // by hideOriginals, this frame
    };
    std::vector<Target> targets_;
    std::function<bool()> shown_;
    bool drew_ = false;
};
