#pragma once

#include <functional>

#include <string>

#include "engine/core/Object.h"
#include "util/Singleton.h"

#ifdef BRAMBLE_HAVE_JNI
#include <jni.h>
#endif

class DesktopBridge;
class PlatformBridge;

// The game's one gateway to the platform: rewarded videos, rating, sharing, other games, the
// network state and the package name. On the phone every call goes to the Java side; without
// a Java VM (the desktop) a stand-in answers. Main thread only.
class SupSDK : public sup::Singleton<SupSDK, perch::Object> {
public:
    enum class Backend { Desktop, Jni };

    virtual bool getHasVideo();
    // The outcome arrives later as "ENotify_Finish_WatchVideo" and "ENotify_Ad_Closed".
    virtual void showVideo();
    virtual void showRate();
    virtual void showShareToEmail(const std::string& text);
    virtual void showMoreGame(const std::string& packId);
    virtual std::string getCaptureImgPath();
    virtual bool isNetworkAvailable();
    virtual std::string getPackageName();
    // Posts "ENotify_Exit_Game"; the home screen's navigation menu asks whether to leave.
    virtual void exitAD();

    // What the platform reports back, on the main thread: the Java callbacks and the desktop
    // stand-in both end here.
    static void onAdRewarded();
    static void onAdClosed();
    // The phone's audio focus came or went: the sound pauses or plays on, the player's sound
    // setting untouched.
    static void onAudioFocus(bool has);
    // The window's insets in pixels: handed to what the app set (the HUD's safe margin, from
    // app/SafeArea.h; the platform sits below the screens, so it cannot call them itself).
    static void onSafeArea(int topPixels, int bottomPixels);
    static void setSafeAreaHandler(std::function<void(int, int)> handler);

    // The Java side queues its callbacks on whatever thread its providers call it and says so
    // here (any thread); the game's next frame fetches them on the main thread.
    static void callbacksQueued();
    // Main thread: delivers what was queued since the last frame, if anything was.
    void deliverQueued();
    // Makes every frame start with deliverQueued().
    static void deliverEachFrame();

    // The Java side once a Java VM has been handed to the engine, else the stand-in; decided
    // on every call.
    Backend activeBackend() const;
    DesktopBridge& desktop();

protected:
    friend class sup::Singleton<SupSDK, perch::Object>;
    SupSDK() = default;

private:
    PlatformBridge& bridge();
};

#ifdef BRAMBLE_HAVE_JNI
// Static natives of mossowl.bramble.TZNotifyToGame, called by the Java side on the game's
// main thread. Each posts its notification synchronously.
extern "C" {
JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAdRewarded(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAdClosed(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAudioFocus(JNIEnv* env, jclass cls,
                                                                        jboolean has);
JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnSafeArea(JNIEnv* env, jclass cls,
                                                                      jint topPixels,
                                                                      jint bottomPixels);
// Any thread: the Java side has queued a callback for the next frame.
JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnCallbacksQueued(JNIEnv* env,
                                                                             jclass cls);
}
#endif
