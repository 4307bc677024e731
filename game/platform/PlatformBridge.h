#pragma once

#include <string>

// What the game asks of the platform's side of the application. SupSDK forwards each of its
// operations to one of these: the Java side on the phone, a stand-in on the desktop.
class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    virtual bool hasVideo() = 0;
    // The outcome comes back later through SupSDK::onAdRewarded / onAdClosed.
    virtual void showVideo() = 0;
    virtual void showRate() = 0;
    virtual void showShareToEmail(const std::string& text) = 0;
    virtual void showMoreGame(const std::string& packId) = 0;
    virtual std::string getCaptureImgPath() = 0;
    virtual bool isNetworkAvailable() = 0;
    virtual std::string getPackageName() = 0;
    // Main thread: hands the game what the platform queued for it on other threads.
    virtual void deliverQueued() {}
};
