#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"

namespace perch {

class Renderer;
class Scene;

// Owns the running scene and the frame loop. A frame has two phases: update (queued input, then
// timers and actions) and draw. tick(dt) runs both; a run that shows nothing only updates.
class Stage {
public:
    static Stage& current();

    void runWithScene(const std::shared_ptr<Scene>& scene);
    // Takes effect at once: the old scene leaves and is cleaned up (its actions and timers
    // stop). It is released with all it holds as soon as no engine callback is running, so code
    // of the old scene still on the stack keeps valid objects until it returns.
    void replaceScene(const std::shared_ptr<Scene>& scene);
    Scene* getRunningScene() const { return running_.get(); }
    std::shared_ptr<Scene> getRunningSceneShared() const { return running_; }

    // update(dt), then draw().
    void tick(float dt);
    // The frame's work without its picture: input, timers, actions.
    void update(float dt);
    // Frame loop stopped: no input, timer or action advances and nothing is drawn.
    void stopAnimation() { paused_ = true; }
    void startAnimation() { paused_ = false; }
    bool isAnimating() const { return !paused_; }
    // Ends the application: the frame loop stops for good and the owner shuts down.
    void end();
    bool hasEnded() const { return ended_; }
    void setEndHandler(std::function<void()> handler) { onEnd_ = std::move(handler); }
    // Runs at the start of every frame's update, before its input: where what the platform
    // queued on other threads (a video provider's callbacks) is handed to the game. Kept across
    // reset(): it belongs to the platform, not to a run of scenes.
    void setFrameStart(std::function<void()> hook) { frameStart_ = std::move(hook); }

    // Frame = window in pixels; design size = what scenes are laid out in.
    void setFrameSize(const Size& s) { frameSize_ = s; }
    const Size& getFrameSize() const { return frameSize_; }
    void setDesignResolution(const Size& s) { designSize_ = s; }
    // The design size once set, else the frame size.
    Size getWinSize() const;
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayStats() const { return stats_; }

    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* getRenderer() const { return renderer_; }
    // Draws the running scene through the renderer, if there is one, at the design size.
    void draw();

    Scheduler& scheduler() { return scheduler_; }
    EventDispatcher& events() { return events_; }

    // Game time: seconds advanced by tick while animating, and frames ticked.
    double getTime() const { return time_; }
    uint64_t getFrameCount() const { return frames_; }

    // --- debug checks ------------------------------------------------------------------------
    // Appends one line per broken rule it finds.
    using Check = std::function<void(std::vector<std::string>& faults)>;
    // A check of the caller's own (the play screen's agreement with its game), run with the
    // stage's; a check under the same key is replaced.
    void addCheck(const std::string& key, Check check);
    void removeCheck(const std::string& key);
    // Every child sorted by z and pointing back at its parent, every node of the running scene
    // running, every node with timers or actions held by the scheduler; then the added checks.
    // Builds with BRAMBLE_VALIDATE run this at the end of every update and stop at a fault.
    std::vector<std::string> validate() const;

    // Drops the scene and all pending work; for tests and shutdown.
    void reset();

    // Held while engine callbacks run (a frame, event delivery, a notification): scenes
    // replaced meanwhile are released when the outermost scope ends.
    class CallbackScope {
    public:
        CallbackScope();
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;
    };

private:
    void releaseRetired();
    void checkAfterUpdate() const;

    std::vector<std::shared_ptr<Scene>> retired_;
    int callbackDepth_ = 0;
    std::shared_ptr<Scene> running_;
    std::vector<std::pair<std::string, Check>> checks_;
    Scheduler scheduler_;
    EventDispatcher events_;
    Renderer* renderer_ = nullptr;
    Size frameSize_{640, 960};
    Size designSize_;
    double interval_ = 1.0 / 60.0;
    double time_ = 0;
    uint64_t frames_ = 0;
    bool paused_ = false;
    bool ended_ = false;
    bool stats_ = false;
    std::function<void()> onEnd_;
    std::function<void()> frameStart_;
};

}  // namespace perch
