/*
 * Routes the game's platform requests to the Java bridge or the desktop bridge, chosen afresh on
 * each request, and brings the platform's answers back. Ad results leave here as notifications,
 * audio focus goes to the app lifecycle, and safe area insets go to a handler the app sets.
 * Callbacks that Java queues on other threads only raise an atomic flag; the main thread sees it
 * at the start of a frame and then asks the bridge to deliver them. That needs deliverEachFrame to
 * have been called once.
 */
#include "platform/SupSDK.h"

#include <atomic>
#include <functional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/runtime/AppLifecycle.h"
#include "platform/DesktopBridge.h"
#include "platform/JniBridge.h"
#include "util/NotificationNames.h"

#ifdef BRAMBLE_HAVE_JNI
#include "engine/platform/Jni.h"
#endif

namespace {

// The bridges keep no game state; they live as long as the process, like SupSDK.
DesktopBridge& desktopBridge() {
    // Built on first use and never deleted, so no destructor runs at process exit while something
    // else might still use the bridge.
    static DesktopBridge* bridge = new DesktopBridge;
    return *bridge;
}

#ifdef BRAMBLE_HAVE_JNI
JniBridge& jniBridge() {
    static JniBridge* bridge = new JniBridge;
    return *bridge;
}
#endif

// Raised from any thread by the Java side, lowered by the main thread each frame it is seen.
std::atomic<bool> queuedCallbacks{false};

std::function<void(int, int)>& safeAreaHandler() {
    static auto* handler = new std::function<void(int, int)>();
    return *handler;
}

}  // namespace

SupSDK::Backend SupSDK::activeBackend() const {
#ifdef BRAMBLE_HAVE_JNI
    // The VM can be handed over after start-up, so the answer may change from Desktop to Jni
    // between two calls and should not be cached.
    if (perch::Jni::getJavaVM() != nullptr) {
        return Backend::Jni;
    }
#endif
    return Backend::Desktop;
}

// Gives the desktop bridge whichever backend is active. While Java answers, settings made on it do
// not affect what bridge() returns.
DesktopBridge& SupSDK::desktop() {
    return desktopBridge();
}

PlatformBridge& SupSDK::bridge() {
#ifdef BRAMBLE_HAVE_JNI
    if (activeBackend() == Backend::Jni) {
        return jniBridge();
    }
#endif
    return desktopBridge();
}

bool SupSDK::getHasVideo() {
    return bridge().hasVideo();
}

void SupSDK::showVideo() {
    bridge().showVideo();
}

void SupSDK::showRate() {
    bridge().showRate();
}

void SupSDK::showShareToEmail(const std::string& text) {
    bridge().showShareToEmail(text);
}

void SupSDK::showMoreGame(const std::string& packId) {
    bridge().showMoreGame(packId);
}

std::string SupSDK::getCaptureImgPath() {
    return bridge().getCaptureImgPath();
}

bool SupSDK::isNetworkAvailable() {
    return bridge().isNetworkAvailable();
}

std::string SupSDK::getPackageName() {
    return bridge().getPackageName();
}

void SupSDK::exitAD() {
    perch::NotificationCenter::instance().postNotification(ENotify_Exit_Game);
}

void SupSDK::onAdRewarded() {
    // Posting is synchronous, so the log line below appears after the observers have run.
    perch::NotificationCenter::instance().postNotification(ENotify_Finish_WatchVideo);
    perch::log("SupSDK: posted %s", ENotify_Finish_WatchVideo);
}

void SupSDK::onAudioFocus(bool has) {
    perch::AppLifecycle::instance().setAudioFocus(has);
}

void SupSDK::setSafeAreaHandler(std::function<void(int, int)> handler) {
    safeAreaHandler() = std::move(handler);
}

void SupSDK::onSafeArea(int topPixels, int bottomPixels) {
    // Insets that arrive while no handler is set are dropped, not kept for a later one, so the
    // handler has to be in place before the platform reports them.
    if (safeAreaHandler()) {
        safeAreaHandler()(topPixels, bottomPixels);
    }
}

void SupSDK::callbacksQueued() {
    queuedCallbacks.store(true);
}

// Several signals within one frame lead to a single delivery. The flag is read and lowered in one
// atomic step before the bridge is called, so a callback announced during the delivery raises it
// again and is fetched next frame. On the desktop the bridge's deliverQueued does nothing.
void SupSDK::deliverQueued() {
    // No call into Java on a frame when nothing waits.
    if (queuedCallbacks.exchange(false)) {
        bridge().deliverQueued();
    }
}

void SupSDK::deliverEachFrame() {
    perch::Stage::current().setFrameStart([] { getInstance()->deliverQueued(); });
}

void SupSDK::onAdClosed() {
    perch::NotificationCenter::instance().postNotification(ENotify_Ad_Closed);
    perch::log("SupSDK: posted %s", ENotify_Ad_Closed);
}

#ifdef BRAMBLE_HAVE_JNI
extern "C" {

// The JVM finds these functions by name: package, class and method are spelled out in it. Renaming
// either side alone breaks the link, which shows only when Java makes the call.
JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAdRewarded(JNIEnv* /*env*/,
                                                                        jclass /*cls*/) {
    SupSDK::onAdRewarded();
}

JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAdClosed(JNIEnv* /*env*/,
                                                                      jclass /*cls*/) {
    SupSDK::onAdClosed();
}

JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAudioFocus(JNIEnv* /*env*/,
                                                                        jclass /*cls*/,
                                                                        jboolean has) {
    SupSDK::onAudioFocus(has == JNI_TRUE);
}

JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnSafeArea(JNIEnv* /*env*/,
                                                                      jclass /*cls*/,
                                                                      jint topPixels,
                                                                      jint bottomPixels) {
    SupSDK::onSafeArea(topPixels, bottomPixels);
}

JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnCallbacksQueued(JNIEnv* /*env*/,
                                                                             jclass /*cls*/) {
    SupSDK::callbacksQueued();
}

}  // extern "C"
#endif
