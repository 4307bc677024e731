/*
 * Drives each frame of the running scene: tick() updates, then draws, and an update runs the
 * frame-start hook, queued events, timers and actions, in that order. A scene can be replaced at
 * any point, even from its own callback. The swap itself is immediate, but the old scene is then
 * parked in retired_ until the outermost CallbackScope closes, so objects whose code is still on
 * the call stack stay alive.
 */
#include "engine/core/Stage.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"

namespace perch {

Stage& Stage::current() {
    static Stage stage;
    return stage;
}

Size Stage::getWinSize() const {
    // Both sides must be positive: a design size of 0 by 640 still yields the frame size.
    if (designSize_.width > 0 && designSize_.height > 0) {
        return designSize_;
    }
    return frameSize_;
}

void Stage::runWithScene(const std::shared_ptr<Scene>& scene) {
    replaceScene(scene);
}

void Stage::replaceScene(const std::shared_ptr<Scene>& scene) {
    if (!scene || scene == running_) {
        return;
    }
    // The old scene exits and is cleaned up before the new one enters; running_ is null meanwhile.
    std::shared_ptr<Scene> old = std::move(running_);
    if (old) {
        if (old->isRunning()) {
            old->onExit();
        }
        old->cleanup();
    }
    running_ = scene;
    running_->onEnter();
    if (old && callbackDepth_ > 0) {
        retired_.push_back(std::move(old));
    }
    // Otherwise `old` is released here.
}

Stage::CallbackScope::CallbackScope() {
    ++Stage::current().callbackDepth_;
}

Stage::CallbackScope::~CallbackScope() {
    Stage& stage = Stage::current();
    // Scopes nest: going from 2 to 1 frees nothing, going from 1 to 0 frees the parked scenes.
    if (--stage.callbackDepth_ == 0) {
        stage.releaseRetired();
    }
}

void Stage::releaseRetired() {
    // A scene's destructors could retire another; loop until none is left.
    while (!retired_.empty()) {
        // Taking the list into a local lets destructors append to retired_ while this batch is
        // destroyed.
        auto dead = std::move(retired_);
        retired_.clear();
        dead.clear();
    }
}

void Stage::tick(float dt) {
    if (paused_ || ended_) {
        return;
    }
    update(dt);
    // Still runs when update() has just paused or ended the stage, so that frame is shown.
    draw();
}

void Stage::update(float dt) {
    if (paused_ || ended_) {
        return;
    }
    // Covers the whole update, so scenes replaced during it are freed on return, before tick()
    // draws.
    CallbackScope scope;
    if (frameStart_) {
        frameStart_();
    }
    events_.processQueue();
    // Advanced before the scheduler runs, so timers and actions already see this frame's time and
    // number.
    time_ += dt;
    ++frames_;
    scheduler_.tick(dt);
    checkAfterUpdate();
}

void Stage::checkAfterUpdate() const {
#ifdef BRAMBLE_VALIDATE
    const std::vector<std::string> faults = validate();
    if (faults.empty()) {
        return;
    }
    for (const std::string& fault : faults) {
        log("validate: frame %llu: %s", static_cast<unsigned long long>(frames_), fault.c_str());
    }
    // A broken tree goes on to fail somewhere far from its cause; stop where it is seen.
    std::abort();
#endif
}

namespace {

std::string describe(const Node& node) {
    std::string name = node.getName().empty() ? "(unnamed)" : node.getName();
    return "node " + name + " tag " + std::to_string(node.getTag());
}

void checkTree(const Node& node, const std::unordered_set<const Node*>& held,
               std::vector<std::string>& faults) {
    if (!node.isRunning()) {
        faults.push_back(describe(node) + " is in the running scene but not running");
    }
    // The node's own flag and the scheduler's list are checked separately, since either can be
    // stale alone.
    if (node.hasScheduledWork() && (!node.isRegisteredForTime() || held.count(&node) == 0)) {
        faults.push_back(describe(node) + " has timers or actions the scheduler does not hold");
    }
    const auto& children = node.getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        const Node& child = *children[i];
        if (child.getParent() != &node) {
            faults.push_back(describe(child) + " does not name its parent " + describe(node));
        }
        if (i > 0) {
            const Node& prev = *children[i - 1];
            // Siblings at z 0 with arrivals 3 and 5 pass; arrivals 5 and 3, or two equal ones, are
            // a fault.
            const bool ordered = prev.getLocalZOrder() < child.getLocalZOrder() ||
                                 (prev.getLocalZOrder() == child.getLocalZOrder() &&
                                  prev.getArrivalOrder() < child.getArrivalOrder());
            if (!ordered) {
                faults.push_back(describe(child) + " is out of z order under " + describe(node));
            }
        }
        checkTree(child, held, faults);
    }
}

}  // namespace

void Stage::addCheck(const std::string& key, Check check) {
    for (auto& [k, c] : checks_) {
        if (k == key) {
            c = std::move(check);
            return;
        }
    }
    checks_.emplace_back(key, std::move(check));
}

void Stage::removeCheck(const std::string& key) {
    std::erase_if(checks_, [&](const auto& entry) { return entry.first == key; });
}

std::vector<std::string> Stage::validate() const {
    std::vector<std::string> faults;
    if (running_) {
        checkTree(*running_, scheduler_.heldNodes(), faults);
    }
    // A check may remove itself; run a copy.
    const auto checks = checks_;
    for (const auto& [key, check] : checks) {
        if (check) {
            check(faults);
        }
    }
    return faults;
}

void Stage::draw() {
    if (renderer_ == nullptr || !running_) {
        return;
    }
    renderer_->beginFrame(getWinSize());
    running_->visit(*renderer_, DrawState{});
    renderer_->endFrame();
}

void Stage::end() {
    ended_ = true;
    if (onEnd_) {
        // Called through a copy because the handler may call reset(), which clears onEnd_ while it
        // would still be executing.
        auto handler = onEnd_;
        handler();
    }
}

void Stage::reset() {
    std::shared_ptr<Scene> old = std::move(running_);
    if (old) {
        if (old->isRunning()) {
            old->onExit();
        }
        old->cleanup();
    }
    old.reset();
    // Inside a callback the parked scenes are left for the outermost scope to free.
    if (callbackDepth_ == 0) {
        releaseRetired();
    }
    // Also resets the registered flag of nodes that outlive the scene. The renderer, sizes and
    // frame-start hook are kept.
    scheduler_.clear();
    events_.clear();
    checks_.clear();
    paused_ = false;
    ended_ = false;
    time_ = 0;
    frames_ = 0;
    onEnd_ = nullptr;
}

}  // namespace perch
