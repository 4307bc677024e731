/*
 * Turns each platform request into a call of a static Java method, found by class, name and
 * signature. Small helpers cover the methods that take nothing, take one text or return a text,
 * while the yes/no questions do their own lookup. None of it is compiled without BRAMBLE_HAVE_JNI.
 */
#include "platform/JniBridge.h"

#ifdef BRAMBLE_HAVE_JNI

#include "engine/core/Log.h"
#include "engine/platform/Jni.h"

using perch::Jni;

namespace {

void callVoid(const char* cls, const char* method) {
    // The signature has to match the Java declaration exactly, here no arguments and no result, or
    // the lookup does not find the method.
    auto m = Jni::getStaticMethod(cls, method, "()V");
    Jni::callStaticVoid(m);
}

void callWithText(const char* cls, const char* method, const std::string& text) {
    auto m = Jni::getStaticMethod(cls, method, "(Ljava/lang/String;)V");
    // The Java string is made with the environment that came with the lookup, so a failed lookup
    // has to stop here.
    if (!m) {
        return;
    }
    auto arg = Jni::newStringRef(m.env, text);
    if (!arg) {
        perch::log("JniBridge: %s skipped, its text could not be passed to Java", method);
        return;
    }
    Jni::callStaticVoid(m, arg.get());
}

std::string callString(const char* cls, const char* method) {
    auto m = Jni::getStaticMethod(cls, method, "()Ljava/lang/String;");
    return Jni::callStaticString(m);
}

}  // namespace

bool JniBridge::hasVideo() {
    auto m = Jni::getStaticMethod(kPlatformClass, "HasVideo", "()Z");
    return Jni::callStaticBoolean(m);
}

void JniBridge::showVideo() {
    callVoid(kPlatformClass, "ShowVideo");
}

void JniBridge::showRate() {
    callVoid(kPlatformClass, "Rate");
}

void JniBridge::showShareToEmail(const std::string& text) {
    callWithText(kPlatformClass, "sendEmail", text);
}

void JniBridge::showMoreGame(const std::string& packId) {
    callWithText(kPlatformClass, "ShowMoreGame", packId);
}

std::string JniBridge::getCaptureImgPath() {
    return callString(kActivityClass, "getCaptureImgPath");
}

bool JniBridge::isNetworkAvailable() {
    auto m = Jni::getStaticMethod(kActivityClass, "isNetworkAvailable", "()Z");
    // Reports the lookup, not the network state.
    perch::log("isNetworkAvailable isHaved = %s", m ? "true" : "false");
    return Jni::callStaticBoolean(m);
}

std::string JniBridge::getPackageName() {
    return callString(kHelperClass, "GetPackageName");
}

void JniBridge::deliverQueued() {
    // Java's waiting callbacks come back into the game through the native functions defined in
    // SupSDK.cpp.
    callVoid(kNotifyClass, "deliver");
}

#endif  // BRAMBLE_HAVE_JNI
