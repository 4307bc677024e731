#pragma once

#include <functional>

#include "platform/SupSDK.h"

// The two questions the unlock check asks the platform, through the bridge by default (on the
// desktop stand-in there is always a network, and a video is ready when the automation console
// says so). Tests point them elsewhere.
struct PlatformQueries {
    std::function<bool()> isNetworkAvailable = [] {
        return SupSDK::getInstance()->isNetworkAvailable();
    };
    std::function<bool()> getHasVideo = [] { return SupSDK::getInstance()->getHasVideo(); };

    static PlatformQueries& get() {
        static PlatformQueries queries;
        return queries;
    }
    // Back to the defaults above.
    static void reset() { get() = PlatformQueries{}; }

    // An unset hook answers no.
    bool networkAvailable() const { return isNetworkAvailable && isNetworkAvailable(); }
    bool hasVideo() const { return getHasVideo && getHasVideo(); }
};
