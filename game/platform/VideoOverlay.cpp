#include "platform/VideoOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/MessageList.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/render/Sprite.h"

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

    // A card in the game's own style: the title on its ribbon, a ring of beads that go out one
    // by one round the seconds left, what is going on, and how to end it. In the player's
    // language; the font found first is the one that covers it.
    const perch::Vec2 centre(size.width / 2, size.height / 2);
    if (auto card = perch::Sprite::create(kCardImage)) {
        card->setPosition(centre);
        addChild(card, 1, std::string("Img_VideoCard"));
    }
    if (auto ribbon = perch::Sprite::create(kRibbonImage)) {
        ribbon->setPosition(centre + perch::Vec2(0, 190));
        addChild(ribbon, 2, std::string("Img_VideoRibbon"));
    }
    auto title = perch::Label::create("", kFont, 44);
    title->enableOutline(kNavy, 3);
    title->setString(text(kTitleMessage, "Video"));
    title->setPosition(centre + perch::Vec2(0, 198));
    addChild(title, 3, std::string("Txt_Video"));

    for (int i = 0; i < kRingBeads; ++i) {
        // Clockwise from the top, as a clock's hand runs.
        const double angle = 2.0 * 3.14159265358979 * i / kRingBeads;
        auto bead = perch::Sprite::create(kBeadImage);
        if (!bead) {
            break;
        }
        bead->setPosition(centre +
                          perch::Vec2(static_cast<float>(kRingRadius * std::sin(angle)),
                                      20.0f + static_cast<float>(kRingRadius * std::cos(angle))));
        addChild(bead, 2);
        beads_.push_back(bead.get());
    }
    if (auto camera = perch::Sprite::create(kCameraImage)) {
        camera->setPosition(centre + perch::Vec2(0, 62));
        camera->setScale(0.7f);
        addChild(camera, 2, std::string("Img_VideoCamera"));
    }

    countdown_ = perch::Label::create("", kFont, 72);
    countdown_->setTextColor({255, 214, 90, 255});
    countdown_->enableOutline(kNavy, 4);
    countdown_->setPosition(centre + perch::Vec2(0, 4));
    addChild(countdown_, 3, std::string("Txt_Countdown"));

    auto playing = perch::Label::create("", kFont, 28);
    playing->setTextColor(kNavy);
    playing->setString(text(kPlayingMessage, "Your video is playing"));
    playing->setPosition(centre + perch::Vec2(0, -120));
    addChild(playing, 3, std::string("Txt_Playing"));

    auto hint = perch::Label::create("", kFont, 30);
    hint->enableOutline(kNavy, 3);
    hint->setString(text(kSkipMessage, "Tap to skip"));
    hint->setPosition(centre + perch::Vec2(0, -250));
    addChild(hint, 3, std::string("Txt_Skip"));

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
    // The beads still lit are the time still to run.
    const double left = getRemaining() / kDuration;
    for (size_t i = 0; i < beads_.size(); ++i) {
        const bool lit = static_cast<double>(i) < left * static_cast<double>(beads_.size());
        beads_[i]->setColor(lit ? kLitBead : kSpentBead);
    }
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
