/*
 * Answers the game's platform requests on a machine without Java. A video request puts an overlay
 * on the running scene, and the overlay's end calls back into SupSDK. Rating, sharing and other
 * games become links that go through openUrl, which notes each one and then offers it to the
 * opener if one is set. The overlay is held only weakly, so it is the scene that keeps it alive.
 */
#include "platform/DesktopBridge.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "platform/SupSDK.h"
#include "platform/UrlEncode.h"
#include "platform/VideoOverlay.h"

bool DesktopBridge::openWithSystem(const std::string& url) {
    // SDL_OpenURL returns 0 on success and -1 on error, hence the comparison.
    return SDL_OpenURL(url.c_str()) == 0;
}

DesktopBridge::DesktopBridge() = default;

void DesktopBridge::setUrlOpener(UrlOpener opener) {
    opener_ = std::move(opener);
}

std::vector<std::string> DesktopBridge::takeRequestedLinks() {
    std::vector<std::string> links;
    links.swap(requested_);
    return links;
}

std::shared_ptr<VideoOverlay> DesktopBridge::getPlayingVideo() const {
    auto video = playing_.lock();
    if (video && video->isRunning() && !video->isFinished()) {
        return video;
    }
    return nullptr;
}

bool DesktopBridge::hasVideo() {
    return videoReady_;
}

void DesktopBridge::showVideo() {
    if (!hasVideo()) {
        perch::log("DesktopBridge: no video ready");
        return;
    }
    // An overlay counts as finished before its callback runs, so a listener told of the reward or
    // the close may already ask for the next video.
    if (getPlayingVideo()) {
        perch::log("DesktopBridge: a video is already playing");
        return;
    }
    perch::Scene* scene = perch::Stage::current().getRunningScene();
    if (scene == nullptr) {
        perch::log("DesktopBridge: no running scene to play a video on");
        return;
    }
    // As a phone's ad network does: a video closed before its end is not rewarded.
    auto overlay = VideoOverlay::create([](bool watched) {
        if (watched) {
            SupSDK::onAdRewarded();
        }
        SupSDK::onAdClosed();
    });
    if (!overlay) {
        perch::log("DesktopBridge: the video overlay could not be built");
        return;
    }
    scene->addChild(overlay, VideoOverlay::kZOrder);
    playing_ = overlay;
}

void DesktopBridge::showRate() {
    openUrl(std::string(kStorePage) + urlEncode(kPackageName));
}

void DesktopBridge::showShareToEmail(const std::string& text) {
    // The phone's side writes the mail itself when it is given no text; so does this one.
    const std::string body =
        text.empty() ? std::string("Come and play Bramble with me! ") + kStorePage + kPackageName
                     : text;
    // Subject and body are encoded whole, so an "&" in the text becomes "%26" and cannot start
    // another mailto field.
    openUrl("mailto:?subject=" + urlEncode("Bramble") + "&body=" + urlEncode(body));
}

void DesktopBridge::showMoreGame(const std::string& packId) {
    openUrl(std::string(kStorePage) + urlEncode(packId));
}

std::string DesktopBridge::getCaptureImgPath() {
    return {};
}

bool DesktopBridge::isNetworkAvailable() {
    return true;
}

std::string DesktopBridge::getPackageName() {
    return kPackageName;
}

void DesktopBridge::openUrl(const std::string& url) {
    // With 256 links held, the oldest goes before the new one is added, so the list stays at 256.
    if (requested_.size() >= kMaxNotedLinks) {
        requested_.erase(requested_.begin());
    }
    // Noted before the opener runs, so a link that fails to open is still listed.
    requested_.push_back(url);
    if (opener_ && !opener_(url)) {
        perch::log("DesktopBridge: could not open %s", url.c_str());
    }
}
