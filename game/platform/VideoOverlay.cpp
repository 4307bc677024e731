#include "platform/VideoOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/MessageList.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Stage.h"
#include "engine/platform/Log.h"

std::shared_ptr<VideoOverlay> VideoOverlay::create(std::function<void(bool)> onFinished) {
    auto overlay = perch::createInit<VideoOverlay>();
    if (overlay) {
        overlay->onFinished_ = std::move(onFinished);
    }
    return overlay;
}

bool VideoOverlay::init() {
    if (!Layer::init()) {
        return false;
    }
    setName(kName);
    const perch::Size size = getContentSize();

    // The dimming is its own child so its translucency does not cascade to the texts.
    auto dim = perch::ColorLayer::create({0, 0, 0, 200}, size.width, size.height);
    if (!dim) {
        return false;
    }
    addChild(dim, 0);

    // In the player's language; the font found first is the one that covers it.
    auto title = perch::Label::create(text(kTitleMessage, "Video"), kFont, 64);
    title->setPosition(size.width / 2, size.height * 0.58f);
    addChild(title, 1, std::string("Txt_Video"));

    countdown_ = perch::Label::create("", kFont, 96);
    countdown_->setTextColor({255, 214, 90, 255});
    countdown_->setPosition(size.width / 2, size.height * 0.46f);
    addChild(countdown_, 1, std::string("Txt_Countdown"));

    auto hint = perch::Label::create(text(kSkipMessage, "Tap to skip"), kFont, 32);
    hint->setPosition(size.width / 2, size.height * 0.34f);
    addChild(hint, 1, std::string("Txt_Skip"));

    touch_ = perch::TouchListener::create();
    touch_->setSwallowTouches(true);
    touch_->onTouchBegan = [](perch::Touch&, perch::Event&) { return true; };
    touch_->onTouchEnded = [this](perch::Touch&, perch::Event&) { skip(); };

    keys_ = perch::KeyListener::create();
    keys_->onKeyPressed = [](int, perch::Event& e) { e.stopPropagation(); };
    keys_->onKeyReleased = [](int, perch::Event& e) { e.stopPropagation(); };

    refreshCountdown();
    scheduleUpdate();
    return true;
}

std::string VideoOverlay::text(int messageId, const char* fallback) {
    std::string t = MessageList::getInstance()->getMessageTextByID(messageId);
    return t.empty() ? std::string(fallback) : t;
}

void VideoOverlay::onEnter() {
    Layer::onEnter();
    // The video has the sound to itself, as on a phone: the music waits, silent, beneath it.
    if (!musicQuieted_) {
        musicVolume_ = perch::audio().getMusicVolume();
        perch::audio().setMusicVolume(0.0f);
        musicQuieted_ = true;
    }
    perch::Stage::current().events().addListener(touch_, this);
    perch::Stage::current().events().addListener(keys_, this);
}

void VideoOverlay::onExit() {
    perch::Stage::current().events().removeListenersFor(this);
    if (musicQuieted_) {
        perch::audio().setMusicVolume(musicVolume_);
        musicQuieted_ = false;
    }
    if (!finished_) {
        // Its scene went away before the video ended: nobody is left to reward.
        perch::log("VideoOverlay: video dropped with its scene");
    }
    Layer::onExit();
}

double VideoOverlay::getRemaining() const {
    return std::max(0.0, kDuration - elapsed_);
}

void VideoOverlay::update(float dt) {
    if (finished_) {
        return;
    }
    elapsed_ += dt;
    // Frames of 1/60 s add up to slightly less than the duration; do not wait a frame more.
    if (skipped_ || elapsed_ >= kDuration - 1e-4) {
        finish();
        return;
    }
    refreshCountdown();
}

void VideoOverlay::refreshCountdown() {
    const int seconds = static_cast<int>(std::ceil(getRemaining() - 1e-4));
    countdown_->setString(std::to_string(std::max(seconds, 1)));
}

void VideoOverlay::finish() {
    finished_ = true;
    // Keeps this object alive through the callback after the scene lets go of it.
    auto keep = self();
    auto onFinished = std::move(onFinished_);
    onFinished_ = nullptr;
    removeFromParent();
    if (onFinished) {
        onFinished(!skipped_);
    }
}
