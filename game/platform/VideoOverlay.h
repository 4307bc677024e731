#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/events/EventDispatcher.h"
#include "engine/text/Label.h"

// The desktop's stand-in for a rewarded video: a dimmed screen with a "Video" title and a
// countdown, in the player's language, over everything else; the music is silent meanwhile. It
// swallows every touch and key, as the phone's full-screen video would; a tap ends it early. When
// it ends (by time or by tap) it removes itself and then calls its finish callback once, told
// whether the video was watched to the end: a skipped one earns no reward.
class VideoOverlay : public perch::Layer {
public:
    static constexpr double kDuration = 2.0;
    static constexpr int kZOrder = 100000;
    static constexpr const char* kName = "VideoOverlay";
    static constexpr const char* kFont = "fonts/font_1.ttf";
    // Message.json: the title and the hint.
    static constexpr int kTitleMessage = 401;
    static constexpr int kSkipMessage = 402;
    static constexpr int kPlayingMessage = 408;
    static constexpr const char* kCardImage = "imgs/dialog/dialog_small.png";
    static constexpr const char* kRibbonImage = "imgs/dialog/dialog_ribbon.png";
    static constexpr const char* kBeadImage = "imgs/ui/ring_dot.png";
    static constexpr const char* kCameraImage = "imgs/ui/icon_video.png";
    static constexpr int kRingBeads = 24;
    static constexpr double kRingRadius = 84.0;

    static std::shared_ptr<VideoOverlay> create(std::function<void(bool watched)> onFinished);
    bool init() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Ends the video at the next frame, as a tap does.
    void skip() { skipped_ = true; }
    double getRemaining() const;
    bool isFinished() const { return finished_; }
    perch::Label* getCountdownLabel() const { return countdown_.get(); }

private:
    static std::string text(int messageId, const char* fallback);
    void refreshCountdown();
    void finish();

    std::function<void(bool watched)> onFinished_;
    std::shared_ptr<perch::Label> countdown_;
    std::vector<perch::Node*> beads_;
    static constexpr perch::Color4B kNavy{45, 58, 74, 255};
    static constexpr perch::Color3B kLitBead{255, 196, 40};
    static constexpr perch::Color3B kSpentBead{190, 200, 212};
    std::shared_ptr<perch::TouchListener> touch_;
    std::shared_ptr<perch::KeyListener> keys_;
    double elapsed_ = 0;
    bool skipped_ = false;
    bool finished_ = false;
    bool musicQuieted_ = false;
    float musicVolume_ = 1.0f;
};
