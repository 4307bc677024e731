#include "JvmHarness.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Jni.h"
#include "platform/SupSDK.h"

// The JVM handles SIGSEGV itself (implicit null checks and stack banging in compiled code), so
// AddressSanitizer must neither claim that signal nor keep the JVM from installing its handler.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1";
}

// Allocations the JVM keeps for the life of the process; nothing of ours is listed here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm\n";
}

namespace jvm_test {

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
int g_jniWarnings = 0;

// The JVM's console output. -Xcheck:jni reports misuse only as text, so the text is counted
// here and every test fails that causes a warning.
jint JNICALL jvmPrint(FILE* out, const char* format, va_list args) {
    char buf[2048];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (std::strstr(buf, "WARNING in native method") != nullptr) {
        ++g_jniWarnings;
    }
    return std::vfprintf(out, format, args);
}

void bindNatives(JNIEnv* e) {
    jclass cls = e->FindClass("mossowl/bramble/TZNotifyToGame");
    ASSERT_NE(cls, nullptr) << "TZNotifyToGame is missing from the test classes";
    // The natives live in this executable, where the JVM's symbol lookup cannot find them.
    JNINativeMethod methods[] = {
        {const_cast<char*>("OnAdRewarded"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_mossowl_bramble_TZNotifyToGame_OnAdRewarded)},
        {const_cast<char*>("OnAdClosed"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_mossowl_bramble_TZNotifyToGame_OnAdClosed)},
        {const_cast<char*>("OnAudioFocus"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(&Java_mossowl_bramble_TZNotifyToGame_OnAudioFocus)},
        {const_cast<char*>("OnSafeArea"), const_cast<char*>("(II)V"),
         reinterpret_cast<void*>(&Java_mossowl_bramble_TZNotifyToGame_OnSafeArea)},
        {const_cast<char*>("OnCallbacksQueued"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_mossowl_bramble_TZNotifyToGame_OnCallbacksQueued)},
    };
    ASSERT_EQ(e->RegisterNatives(cls, methods, 5), JNI_OK);
    e->DeleteLocalRef(cls);
}

void start() {
    std::string classPath = std::string("-Djava.class.path=") + BRAMBLE_JAVA_CLASSPATH;
    std::vector<JavaVMOption> options = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        // Reports misuse of the JNI (such as a call with an exception pending) on the console.
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrint)},
    };
#ifdef BRAMBLE_JVM_EMULATED
    // Under qemu, in a process with AddressSanitizer, the JVM does not start with its shared
    // class archive or compressed class pointers: both want address ranges reserved up front.
    options.push_back({const_cast<char*>("-Xshare:off"), nullptr});
    options.push_back({const_cast<char*>("-XX:-UseCompressedClassPointers"), nullptr});
#endif
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    void* envOut = nullptr;
    const jint r = JNI_CreateJavaVM(&g_vm, &envOut, &args);
    ASSERT_EQ(r, JNI_OK) << "the JVM did not start";
    g_env = static_cast<JNIEnv*>(envOut);
    bindNatives(g_env);
}

}  // namespace

JavaVM* vm() {
    if (g_vm == nullptr) {
        start();
    }
    return g_vm;
}

JNIEnv* env() {
    vm();
    return g_env;
}

void setStaticBoolean(const char* classPath, const char* field, bool value) {
    JNIEnv* e = env();
    jclass cls = e->FindClass(classPath);
    ASSERT_NE(cls, nullptr) << classPath;
    jfieldID id = e->GetStaticFieldID(cls, field, "Z");
    ASSERT_NE(id, nullptr) << field;
    e->SetStaticBooleanField(cls, id, value ? JNI_TRUE : JNI_FALSE);
    e->DeleteLocalRef(cls);
}

void setStaticString(const char* classPath, const char* field,
                     const std::optional<std::u16string>& value) {
    JNIEnv* e = env();
    jclass cls = e->FindClass(classPath);
    ASSERT_NE(cls, nullptr) << classPath;
    jfieldID id = e->GetStaticFieldID(cls, field, "Ljava/lang/String;");
    ASSERT_NE(id, nullptr) << field;
    jstring s = nullptr;
    if (value) {
        s = e->NewString(reinterpret_cast<const jchar*>(value->data()),
                         static_cast<jsize>(value->size()));
        ASSERT_NE(s, nullptr);
    }
    e->SetStaticObjectField(cls, id, s);
    if (s != nullptr) {
        e->DeleteLocalRef(s);
    }
    e->DeleteLocalRef(cls);
}

std::vector<std::string> drainCalls() {
    JNIEnv* e = env();
    std::vector<std::string> out;
    jclass cls = e->FindClass("mossowl/testkit/CallLog");
    EXPECT_NE(cls, nullptr);
    if (cls == nullptr) {
        e->ExceptionClear();
        return out;
    }
    jmethodID drain = e->GetStaticMethodID(cls, "drain", "()Ljava/lang/String;");
    auto all = static_cast<jstring>(e->CallStaticObjectMethod(cls, drain));
    if (e->ExceptionCheck() || all == nullptr) {
        e->ExceptionDescribe();
        ADD_FAILURE() << "CallLog.drain failed";
        return out;
    }
    // The record is ASCII, where modified UTF-8 and UTF-8 agree.
    const char* chars = e->GetStringUTFChars(all, nullptr);
    std::istringstream lines(chars);
    for (std::string line; std::getline(lines, line);) {
        out.push_back(line);
    }
    e->ReleaseStringUTFChars(all, chars);
    e->DeleteLocalRef(all);
    e->DeleteLocalRef(cls);
    return out;
}

int jniWarnings() {
    return g_jniWarnings;
}

void JvmFixture::SetUp() {
    ASSERT_NE(vm(), nullptr);
    drainCalls();
    warningsBefore_ = g_jniWarnings;
    perch::NotificationCenter::instance().clear();
    perch::Jni::setJavaVM(vm());
    perch::setLogSink([this](const std::string& line) { logLines.push_back(line); });
}

void JvmFixture::TearDown() {
    EXPECT_FALSE(env()->ExceptionCheck()) << "a Java exception was left pending";
    EXPECT_EQ(g_jniWarnings, warningsBefore_) << "the JVM reported a misuse of the JNI";
    env()->ExceptionClear();
    perch::resetLogSink();
    perch::Jni::setJavaVM(nullptr);
    perch::NotificationCenter::instance().clear();
}

int JvmFixture::countLog(const std::string& part) const {
    int n = 0;
    for (const auto& line : logLines) {
        if (line.find(part) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

}  // namespace jvm_test
