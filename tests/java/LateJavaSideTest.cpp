// SupSDK against a bare Java side to which a part is added while the game runs. A class once
// defined stays for the life of the JVM, so this has a program of its own: the bare side's
// other tests then see the same Java side in any order.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "JvmHarness.h"
#include "engine/platform/Jni.h"
#include "platform/SupSDK.h"

namespace {

class LateJavaSideTest : public jvm_test::JvmFixture {
protected:
    SupSDK& sdk() { return *SupSDK::getInstance(); }
};

// Defines a compiled class in the JVM's application class loader, as if that part of the
// Java side had been loaded only now.
void defineLate(const char* classPath, const std::string& classFile) {
    std::ifstream in(classFile, std::ios::binary);
    ASSERT_TRUE(in) << classFile;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JNIEnv* env = jvm_test::env();
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID getSystem =
        env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallStaticObjectMethod(loaderClass, getSystem);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(loader, nullptr);
    jclass defined =
        env->DefineClass(classPath, loader, reinterpret_cast<const jbyte*>(bytes.data()),
                         static_cast<jsize>(bytes.size()));
    ASSERT_NE(defined, nullptr) << classPath;
    env->DeleteLocalRef(defined);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
}

}  // namespace

TEST_F(LateJavaSideTest, APartOfTheJavaSideThatAppearsLaterIsFoundByTheNextCall) {
    EXPECT_EQ(sdk().getPackageName(), "");
    defineLate("mossowl/platform/TZPlatformHelper",
               std::string(BRAMBLE_JAVA_FULL_CLASSES) + "/mossowl/platform/TZPlatformHelper.class");
    jvm_test::setStaticString("mossowl/platform/TZPlatformHelper", "packageName",
                              u"mossowl.bramble");
    EXPECT_EQ(sdk().getPackageName(), "mossowl.bramble");
    EXPECT_EQ(jvm_test::drainCalls(), std::vector<std::string>{"GetPackageName"});
}
