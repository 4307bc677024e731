#include "engine/core/Stage.h"

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"

namespace perch {

Stage& Stage::current() {
    static Stage stage;
    return stage;
}

Size Stage::getWinSize() const {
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
    if (--stage.callbackDepth_ == 0) {
        stage.releaseRetired();
    }
}

void Stage::releaseRetired() {
    // A scene's destructors could retire another; loop until none is left.
    while (!retired_.empty()) {
        auto dead = std::move(retired_);
        retired_.clear();
        dead.clear();
    }
}

void Stage::tick(float dt) {
    if (paused_ || ended_) {
        return;
    }
    CallbackScope scope;
    events_.processQueue();
    time_ += dt;
    ++frames_;
    scheduler_.tick(dt);
    draw();
}

void Stage::draw() {
    if (renderer_ == nullptr || !running_) {
        return;
    }
    renderer_->beginFrame();
    running_->visit(*renderer_, DrawState{});
    renderer_->endFrame();
}

void Stage::end() {
    ended_ = true;
    if (onEnd_) {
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
    if (callbackDepth_ == 0) {
        releaseRetired();
    }
    scheduler_.clear();
    events_.clear();
    paused_ = false;
    ended_ = false;
    time_ = 0;
    frames_ = 0;
    onEnd_ = nullptr;
}

}  // namespace perch
