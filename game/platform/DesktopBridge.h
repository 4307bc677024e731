#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformBridge.h"

class VideoOverlay;

// The desktop's stand-in for the phone's Java side. A rewarded video plays as a short overlay
// on the running scene and then reports itself watched and closed, through the same SupSDK
// entry points the Java callbacks use. Whether a video is ready is the bridge's own switch
// (on until told otherwise), which the automation console sets. Rating, sharing and other games ask
// for a link: every link asked for is noted, and a windowed run opens it in the system's browser or
// mail client. Headless runs and tests only note it, so they never start a browser.
class DesktopBridge : public PlatformBridge {
public:
    // The package name the desktop build answers with, and which its store links name.
    static constexpr const char* kPackageName = "mossowl.bramble";
    static constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=";

    // Opens a link; true when the system accepted it.
    using UrlOpener = std::function<bool(const std::string& url)>;

    DesktopBridge();

    bool hasVideo() override;
    // Whether a rewarded video is ready, as a phone's ad network would say; on by default.
    void setVideoReady(bool ready) { videoReady_ = ready; }
    void showVideo() override;
    void showRate() override;
    void showShareToEmail(const std::string& text) override;
    void showMoreGame(const std::string& packId) override;
    std::string getCaptureImgPath() override;
    bool isNetworkAvailable() override;
    std::string getPackageName() override;

    // Links noted before the oldest is dropped, when nobody takes them.
    static constexpr size_t kMaxNotedLinks = 256;

    // Who opens the links; null (the default) opens none, so nothing starts outside the game.
    void setUrlOpener(UrlOpener opener);
    // Opens a link with the system's browser or mail client; what windowed runs hand to
    // setUrlOpener.
    static bool openWithSystem(const std::string& url);
    // The links asked for since the last call, oldest first, exactly as they are (or would
    // be) opened; the automation console lists them.
    std::vector<std::string> takeRequestedLinks();
    // The video now playing, or null; one whose scene has gone is not playing.
    std::shared_ptr<VideoOverlay> getPlayingVideo() const;

private:
    void openUrl(const std::string& url);

    UrlOpener opener_;
    bool videoReady_ = true;
    std::vector<std::string> requested_;
    std::weak_ptr<VideoOverlay> playing_;
};
