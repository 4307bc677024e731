#include "platform/SupSDK.h"

#include "engine/core/Log.h"
#include "engine/events/NotificationCenter.h"
#include "platform/DesktopBridge.h"
#include "platform/JniBridge.h"
#include "util/NotificationNames.h"

#ifdef BRAMBLE_HAVE_JNI
#include "engine/platform/Jni.h"
#endif

namespace {

// The bridges keep no game state; they live as long as the process, like SupSDK.
DesktopBridge& desktopBridge() {
    static DesktopBridge* bridge = new DesktopBridge;
    return *bridge;
}

#ifdef BRAMBLE_HAVE_JNI
JniBridge& jniBridge() {
    static JniBridge* bridge = new JniBridge;
    return *bridge;
}
#endif

}  // namespace

SupSDK::Backend SupSDK::activeBackend() const {
#ifdef BRAMBLE_HAVE_JNI
    if (perch::Jni::getJavaVM() != nullptr) {
        return Backend::Jni;
    }
#endif
    return Backend::Desktop;
}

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
    perch::NotificationCenter::instance().postNotification(ENotify_Finish_WatchVideo);
    perch::log("SupSDK: posted %s", ENotify_Finish_WatchVideo);
}

void SupSDK::onAdClosed() {
    perch::NotificationCenter::instance().postNotification(ENotify_Ad_Closed);
    perch::log("SupSDK: posted %s", ENotify_Ad_Closed);
}

#ifdef BRAMBLE_HAVE_JNI
extern "C" {

JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAdRewarded(JNIEnv* /*env*/,
                                                                        jclass /*cls*/) {
    SupSDK::onAdRewarded();
}

JNIEXPORT void JNICALL Java_mossowl_bramble_TZNotifyToGame_OnAdClosed(JNIEnv* /*env*/,
                                                                      jclass /*cls*/) {
    SupSDK::onAdClosed();
}

}  // extern "C"
#endif
