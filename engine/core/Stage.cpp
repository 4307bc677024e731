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

void Stage::runWithScene(const std::shared_ptr<Scene>& scene) { replaceScene(scene); }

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
    // `old` is released here unless a callback of it is still on the stack.
}

void Stage::tick(float dt) {
    if (paused_ || ended_) {
        return;
    }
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
    scheduler_.clear();
    events_.clear();
    paused_ = false;
    ended_ = false;
    time_ = 0;
    frames_ = 0;
    onEnd_ = nullptr;
}

}  // namespace perch
