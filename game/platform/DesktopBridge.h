#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/PlatformBridge.h"

class VideoOverlay;

// The desktop's stand-in for the phone's Java side. A rewarded video plays as a short overlay
// on the running scene and then reports itself watched and closed, through the same SupSDK
// entry points the Java callbacks use. Whether a video is ready is the automation state's
// switch. Rating, sharing and other games open a link in the system's browser or mail client.
class DesktopBridge : public PlatformBridge {
public:
    // The package name the desktop build answers with, and which its store links name.
    static constexpr const char* kPackageName = "mossowl.bramble";
    static constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=";

    // Opens a link; true when the system accepted it.
    using UrlOpener = std::function<bool(const std::string& url)>;

    DesktopBridge();

    bool hasVideo() override;
    void showVideo() override;
    void showRate() override;
    void showShareToEmail(const std::string& text) override;
    void showMoreGame(const std::string& packId) override;
    std::string getCaptureImgPath() override;
    bool isNetworkAvailable() override;
    std::string getPackageName() override;

    // Tests record links here instead of starting a browser; null restores the system's.
    void setUrlOpener(UrlOpener opener);
    // The video now playing, or null; one whose scene has gone is not playing.
    std::shared_ptr<VideoOverlay> getPlayingVideo() const;

private:
    void openUrl(const std::string& url);

    UrlOpener opener_;
    std::weak_ptr<VideoOverlay> playing_;
};
