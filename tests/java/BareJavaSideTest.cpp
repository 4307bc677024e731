// SupSDK against a Java side that lacks what the game looks for: TZPlatform without the
// methods (or with other signatures), TZActivity and TZPlatformHelper missing.
#include <fstream>
#include <iterator>

#include "JvmHarness.h"
#include "engine/platform/Jni.h"
#include "platform/SupSDK.h"

namespace {

class BareJavaSideTest : public jvm_test::JvmFixture {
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

// Runs first in file order; under CTest every test has a process (and a JVM) of its own.
TEST_F(BareJavaSideTest, EveryOperationGivesItsNothingAnswer) {
    EXPECT_FALSE(sdk().getHasVideo());
    sdk().showVideo();
    sdk().showRate();
    sdk().showShareToEmail("hello");
    sdk().showMoreGame("mossowl.puzzle");
    EXPECT_EQ(sdk().getCaptureImgPath(), "");
    EXPECT_EQ(sdk().getPackageName(), "");
    EXPECT_FALSE(jvm_test::env()->ExceptionCheck());
    // One line for each lookup that failed.
    EXPECT_EQ(countLog("not found"), 7) << ::testing::PrintToString(logLines);

    logLines.clear();
    EXPECT_FALSE(sdk().isNetworkAvailable());
    EXPECT_EQ(countLog("isNetworkAvailable isHaved = false"), 1);
    EXPECT_EQ(logLines.size(), 2u) << ::testing::PrintToString(logLines);
    EXPECT_TRUE(jvm_test::drainCalls().empty());
}

TEST_F(BareJavaSideTest, APartOfTheJavaSideThatAppearsLaterIsFoundByTheNextCall) {
    EXPECT_EQ(sdk().getPackageName(), "");
    defineLate("mossowl/platform/TZPlatformHelper",
               std::string(BRAMBLE_JAVA_FULL_CLASSES) + "/mossowl/platform/TZPlatformHelper.class");
    jvm_test::setStaticString("mossowl/platform/TZPlatformHelper", "packageName",
                              u"mossowl.bramble");
    EXPECT_EQ(sdk().getPackageName(), "mossowl.bramble");
    EXPECT_EQ(jvm_test::drainCalls(), std::vector<std::string>{"GetPackageName"});
}
