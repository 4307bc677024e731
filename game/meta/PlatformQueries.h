#pragma once

#include <functional>

#include "automation/AutomationState.h"

// The two questions the unlock check asks the platform. The bridge to the phone's Java side
// points these at itself at launch; until then (and on the desktop stand-in) there is always
// a network and a video is ready when the automation console says so.
struct PlatformQueries {
    std::function<bool()> isNetworkAvailable = [] { return true; };
    std::function<bool()> getHasVideo = [] { return AutomationState::get().videoReady; };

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
