#pragma once

// The engine's door to the Java side of the application. Built only where a JDK (or the
// Android NDK) provides <jni.h>; elsewhere BRAMBLE_HAVE_JNI is undefined and this header is
// empty, so callers guard their use with the same macro.
#ifdef BRAMBLE_HAVE_JNI

#include <jni.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace perch {

// A local reference that is deleted when it goes out of scope.
template <typename T>
class JniLocalRef {
public:
    JniLocalRef() = default;
    JniLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    JniLocalRef(JniLocalRef&& other) noexcept
        : env_(other.env_), ref_(std::exchange(other.ref_, nullptr)) {}
    JniLocalRef& operator=(JniLocalRef&& other) noexcept {
        if (this != &other) {
            reset();
            env_ = other.env_;
            ref_ = std::exchange(other.ref_, nullptr);
        }
        return *this;
    }
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;
    ~JniLocalRef() { reset(); }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    void reset() {
        if (ref_ != nullptr && env_ != nullptr) {
            env_->DeleteLocalRef(ref_);
        }
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// A static Java method as found by Jni::getStaticMethod: the environment of the thread that
// looked it up, the class (a local reference, dropped with this object) and the method id.
// Empty when the class or the method was not found.
struct JniStaticMethod {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
    std::string name;  // for log lines

    JniStaticMethod() = default;
    JniStaticMethod(JNIEnv* e, jclass c, jmethodID m, std::string n)
        : env(e), classID(c), methodID(m), name(std::move(n)) {}
    JniStaticMethod(JniStaticMethod&& other) noexcept;
    JniStaticMethod& operator=(JniStaticMethod&& other) noexcept;
    JniStaticMethod(const JniStaticMethod&) = delete;
    JniStaticMethod& operator=(const JniStaticMethod&) = delete;
    ~JniStaticMethod();

    bool found() const { return methodID != nullptr; }
    explicit operator bool() const { return found(); }
};

// One JavaVM per process, set by the platform layer (or a test) before any call. Every
// failure leaves one log line and clears the Java exception it raised, so the next JNI call
// starts clean.
class Jni {
public:
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment, attaching the thread when needed; null without a VM.
    static JNIEnv* getEnv();

    // classPath in slash form ("org/example/Thing"); signature in JNI form ("()Z").
    static JniStaticMethod getStaticMethod(const char* classPath, const char* name,
                                           const char* signature);

    // Sees every static-method lookup, found or not and with or without a VM, before it is
    // made: a check that the Java side declares all the game asks for collects them here.
    using LookupObserver =
        std::function<void(const char* classPath, const char* name, const char* signature)>;
    static void setLookupObserver(LookupObserver observer);

    // Calls on a found method. An exception thrown by the Java method is cleared and logged;
    // the boolean and string calls then answer false and "".
    template <typename... Args>
    static void callStaticVoid(const JniStaticMethod& m, Args... args) {
        if (!m) {
            return;
        }
        m.env->CallStaticVoidMethod(m.classID, m.methodID, args...);
        clearException(m.env, m.name.c_str());
    }

    template <typename... Args>
    static bool callStaticBoolean(const JniStaticMethod& m, Args... args) {
        if (!m) {
            return false;
        }
        const jboolean r = m.env->CallStaticBooleanMethod(m.classID, m.methodID, args...);
        if (clearException(m.env, m.name.c_str())) {
            return false;
        }
        return r == JNI_TRUE;
    }

    // The returned Java string as UTF-8; "" for null.
    template <typename... Args>
    static std::string callStaticString(const JniStaticMethod& m, Args... args) {
        if (!m) {
            return {};
        }
        JniLocalRef<jstring> s(m.env, static_cast<jstring>(m.env->CallStaticObjectMethod(
                                          m.classID, m.methodID, args...)));
        if (clearException(m.env, m.name.c_str())) {
            return {};
        }
        return toStdString(m.env, s.get());
    }

    // A new Java string decoded from UTF-8 bytes (through the String(byte[], charset)
    // constructor, so characters outside the basic plane and NUL bytes survive, unlike
    // NewStringUTF, which reads modified UTF-8). Malformed bytes become U+FFFD. Null on
    // failure, with one log line.
    static jstring newString(JNIEnv* env, std::string_view utf8);
    static JniLocalRef<jstring> newStringRef(JNIEnv* env, std::string_view utf8) {
        return {env, newString(env, utf8)};
    }
    // The string's real UTF-8 bytes (String.getBytes("utf-8")); "" for null or on failure.
    static std::string toStdString(JNIEnv* env, jstring s);

    static void deleteLocalRef(JNIEnv* env, jobject ref);
    // Clears a pending Java exception; true (and one log line naming `context`) when there
    // was one.
    static bool clearException(JNIEnv* env, const char* context);
};

}  // namespace perch

#endif  // BRAMBLE_HAVE_JNI
