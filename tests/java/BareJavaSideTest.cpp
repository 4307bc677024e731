// SupSDK against a Java side that lacks what the game looks for: TZPlatform without the
// methods (or with other signatures), TZActivity and TZPlatformHelper missing.
#include "JvmHarness.h"
#include "engine/platform/Jni.h"
#include "platform/SupSDK.h"

namespace {

class BareJavaSideTest : public jvm_test::JvmFixture {
protected:
    SupSDK& sdk() { return *SupSDK::getInstance(); }
};

}  // namespace

// Nothing of the Java side may appear meanwhile, so the test of a part that appears later has a
// program (and a JVM) of its own.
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
