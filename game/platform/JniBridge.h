#pragma once

#include "platform/PlatformBridge.h"

#ifdef BRAMBLE_HAVE_JNI

// The application's Java side, reached through the engine's JNI helper. Every call looks its
// method up again, so a Java side that appears later is found by the next call; a class or
// method that is missing gives the operation's "nothing" answer.
class JniBridge : public PlatformBridge {
public:
    static constexpr const char* kPlatformClass = "mossowl/bramble/TZPlatform";
    static constexpr const char* kActivityClass = "mossowl/bramble/TZActivity";
    static constexpr const char* kHelperClass = "mossowl/platform/TZPlatformHelper";
    static constexpr const char* kNotifyClass = "mossowl/bramble/TZNotifyToGame";

    bool hasVideo() override;
    void showVideo() override;
    void showRate() override;
    void showShareToEmail(const std::string& text) override;
    void showMoreGame(const std::string& packId) override;
    std::string getCaptureImgPath() override;
    bool isNetworkAvailable() override;
    std::string getPackageName() override;
    // TZNotifyToGame.deliver(): the queued ad callbacks, each calling back into the game.
    void deliverQueued() override;
};

#endif  // BRAMBLE_HAVE_JNI
