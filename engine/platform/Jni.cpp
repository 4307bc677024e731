/*
 * Finds static Java methods and carries strings between C++ and Java over JNI, starting from one
 * process-wide VM pointer. setJavaVM has to come first, since getEnv draws each thread's
 * environment from that pointer and getStaticMethod relies on getEnv. A lookup yields a
 * JniStaticMethod that owns a local class reference, so it is to be used and destroyed on the
 * thread that made it. Strings cross as byte arrays with a named charset, and clearException turns
 * a pending Java exception into a plain failure result.
 */
#include "engine/platform/Jni.h"

#ifdef BRAMBLE_HAVE_JNI

#include "engine/core/Log.h"

namespace perch {

namespace {

JavaVM* g_vm = nullptr;

// Charset names are plain ASCII, so NewStringUTF is exact for them.
constexpr const char* kUtf8 = "UTF-8";

// Kept inside a function so that it is built on first use, which lets an observer be installed
// even while other static objects are still being initialised.
Jni::LookupObserver& lookupObserver() {
    static Jni::LookupObserver observer;
    return observer;
}

}  // namespace

// The source keeps its env but gives up classID, so only one of the two objects deletes the local
// reference.
JniStaticMethod::JniStaticMethod(JniStaticMethod&& other) noexcept
    : env(other.env),
      classID(std::exchange(other.classID, nullptr)),
      methodID(std::exchange(other.methodID, nullptr)),
      name(std::move(other.name)) {}

JniStaticMethod& JniStaticMethod::operator=(JniStaticMethod&& other) noexcept {
    if (this != &other) {
        // The class held so far is dropped before the other's is taken; overwriting it would leave
        // its local reference alive with no owner.
        if (classID != nullptr && env != nullptr) {
            env->DeleteLocalRef(classID);
        }
        env = other.env;
        classID = std::exchange(other.classID, nullptr);
        methodID = std::exchange(other.methodID, nullptr);
        name = std::move(other.name);
    }
    return *this;
}

JniStaticMethod::~JniStaticMethod() {
    if (classID != nullptr && env != nullptr) {
        env->DeleteLocalRef(classID);
    }
}

void Jni::setJavaVM(JavaVM* vm) {
    g_vm = vm;
}

JavaVM* Jni::getJavaVM() {
    return g_vm;
}

JNIEnv* Jni::getEnv() {
    if (g_vm == nullptr) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    // Only JNI_EDETACHED leads on to attaching the thread; other errors, such as an unsupported
    // JNI version, end in null.
    const jint r = g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (r == JNI_OK) {
        return env;
    }
    if (r != JNI_EDETACHED) {
        log("Jni: GetEnv failed (%d)", static_cast<int>(r));
        return nullptr;
    }
    // A thread the JVM does not know yet; it stays attached for the rest of its life.
#ifdef __ANDROID__
    const jint a = g_vm->AttachCurrentThread(&env, nullptr);
#else
    const jint a = g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (a != JNI_OK) {
        log("Jni: AttachCurrentThread failed (%d)", static_cast<int>(a));
        return nullptr;
    }
    return env;
}

void Jni::setLookupObserver(LookupObserver observer) {
    lookupObserver() = std::move(observer);
}

JniStaticMethod Jni::getStaticMethod(const char* classPath, const char* name,
                                     const char* signature) {
    if (lookupObserver() && classPath != nullptr && name != nullptr && signature != nullptr) {
        lookupObserver()(classPath, name, signature);
    }
    JNIEnv* env = getEnv();
    if (env == nullptr || classPath == nullptr || name == nullptr || signature == nullptr) {
        return {};
    }
    jclass cls = env->FindClass(classPath);
    if (cls == nullptr) {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        env->ExceptionClear();
        log("Jni: class %s not found", classPath);
        return {};
    }
    jmethodID id = env->GetStaticMethodID(cls, name, signature);
    if (id == nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        log("Jni: static method %s.%s%s not found", classPath, name, signature);
        return {};
    }
    // Ownership of cls passes to the result, whose destructor deletes it, so it is not deleted
    // here.
    return {env, cls, id, name};
}

jstring Jni::newString(JNIEnv* env, std::string_view utf8) {
    if (env == nullptr) {
        return nullptr;
    }
    // jsize is a signed 32-bit integer, so the size is cast and compared back. With a 64-bit
    // size_t, 3,000,000,000 bytes become -1,294,967,296, which no longer matches, and the string
    // is refused.
    const auto size = static_cast<jsize>(utf8.size());
    if (static_cast<size_t>(size) != utf8.size()) {
        log("Jni: string of %zu bytes is too long for Java", utf8.size());
        return nullptr;
    }
    JniLocalRef<jbyteArray> bytes(env, env->NewByteArray(size));
    if (!bytes) {
        clearException(env, "NewByteArray");
        return nullptr;
    }
    env->SetByteArrayRegion(bytes.get(), 0, size, reinterpret_cast<const jbyte*>(utf8.data()));
    JniLocalRef<jclass> stringClass(env, env->FindClass("java/lang/String"));
    if (!stringClass) {
        clearException(env, "java/lang/String");
        return nullptr;
    }
    jmethodID ctor = env->GetMethodID(stringClass.get(), "<init>", "([BLjava/lang/String;)V");
    if (ctor == nullptr) {
        clearException(env, "String(byte[], String)");
        return nullptr;
    }
    JniLocalRef<jstring> charset(env, env->NewStringUTF(kUtf8));
    if (!charset) {
        clearException(env, "NewStringUTF");
        return nullptr;
    }
    // The array, class and charset references are released on return; the new string's local
    // reference is left for the caller to release.
    auto s =
        static_cast<jstring>(env->NewObject(stringClass.get(), ctor, bytes.get(), charset.get()));
    if (clearException(env, "new String(bytes, UTF-8)")) {
        return nullptr;
    }
    return s;
}

std::string Jni::toStdString(JNIEnv* env, jstring s) {
    if (env == nullptr || s == nullptr) {
        return {};
    }
    JniLocalRef<jclass> stringClass(env, env->GetObjectClass(s));
    jmethodID getBytes = env->GetMethodID(stringClass.get(), "getBytes", "(Ljava/lang/String;)[B");
    if (getBytes == nullptr) {
        clearException(env, "String.getBytes");
        return {};
    }
    JniLocalRef<jstring> charset(env, env->NewStringUTF("utf-8"));
    if (!charset) {
        clearException(env, "NewStringUTF");
        return {};
    }
    JniLocalRef<jbyteArray> bytes(
        env, static_cast<jbyteArray>(env->CallObjectMethod(s, getBytes, charset.get())));
    // The exception test stands first because a call that threw also gives null bytes, and testing
    // those first would leave the exception pending.
    if (clearException(env, "String.getBytes") || !bytes) {
        return {};
    }
    const jsize length = env->GetArrayLength(bytes.get());
    if (length <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(length), '\0');
    env->GetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<jbyte*>(out.data()));
    return out;
}

void Jni::deleteLocalRef(JNIEnv* env, jobject ref) {
    if (env != nullptr && ref != nullptr) {
        env->DeleteLocalRef(ref);
    }
}

// With nothing pending it returns false and logs nothing, so callers can use it after a call as
// their failure test.
bool Jni::clearException(JNIEnv* env, const char* context) {
    if (env == nullptr || env->ExceptionCheck() != JNI_TRUE) {
        return false;
    }
    env->ExceptionClear();
    log("Jni: Java exception in %s cleared", context != nullptr ? context : "?");
    return true;
}

}  // namespace perch

#endif  // BRAMBLE_HAVE_JNI
