#include "engine/actions/ActionInstant.h"

#include "engine/core/Node.h"

namespace perch {

void Call::execute() {
    if (fn_) {
        // Copies, so the call survives the action being stopped or released inside it.
        auto fn = fn_;
        fn();
    } else if (nodeFn_) {
        auto fn = nodeFn_;
        fn(target_);
    }
}

void Place::execute() { target_->setPosition(pos_); }
void Show::execute() { target_->setVisible(true); }
void Hide::execute() { target_->setVisible(false); }
void RemoveSelf::execute() { target_->removeFromParent(cleanup_); }

}  // namespace perch
