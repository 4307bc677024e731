// SupSDK against the test's Java side in a real JVM.
#include "JvmHarness.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Jni.h"
#include "platform/SupSDK.h"
#include "util/NotificationNames.h"

using jvm_test::drainCalls;
using Calls = std::vector<std::string>;

namespace {

constexpr const char* kPlatform = "mossowl/bramble/TZPlatform";
constexpr const char* kActivity = "mossowl/bramble/TZActivity";
constexpr const char* kHelper = "mossowl/platform/TZPlatformHelper";

class SupSDKJniTest : public jvm_test::JvmFixture {
protected:
    SupSDK& sdk() { return *SupSDK::getInstance(); }
};

// Calls a static method of the Java side as the Java side itself would.
void callJavaStatic(const char* cls, const char* name) {
    JNIEnv* env = jvm_test::env();
    jclass c = env->FindClass(cls);
    ASSERT_NE(c, nullptr);
    jmethodID m = env->GetStaticMethodID(c, name, "()V");
    ASSERT_NE(m, nullptr);
    env->CallStaticVoidMethod(c, m);
    ASSERT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(c);
}

}  // namespace

TEST_F(SupSDKJniTest, UsesTheJavaSideWhileAVmIsSet) {
    EXPECT_EQ(sdk().activeBackend(), SupSDK::Backend::Jni);
    perch::Jni::setJavaVM(nullptr);
    EXPECT_EQ(sdk().activeBackend(), SupSDK::Backend::Desktop);
}

TEST_F(SupSDKJniTest, HasVideoIsWhatJavaAnswers) {
    for (bool answer : {true, false}) {
        jvm_test::setStaticBoolean(kPlatform, "hasVideo", answer);
        EXPECT_EQ(sdk().getHasVideo(), answer);
        EXPECT_EQ(drainCalls(), Calls{"HasVideo"});
    }
}

TEST_F(SupSDKJniTest, VoidOperationsCallTheirMethodOnce) {
    sdk().showVideo();
    sdk().showRate();
    EXPECT_EQ(drainCalls(), (Calls{"ShowVideo", "Rate"}));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SupSDKJniTest, TextReachesJavaCharacterForCharacter) {
    struct Case {
        std::string text;
        std::string units;  // UTF-16 as Java sees it
    };
    const Case cases[] = {
        {"", ""},
        {"mossowl.puzzle", "006d 006f 0073 0073 006f 0077 006c 002e 0070 0075 007a 007a 006c 0065"},
        {"Pájaro 鸟", "0050 00e1 006a 0061 0072 006f 0020 9e1f"},
        {"\xF0\x9F\x90\xA6", "d83d dc26"},
    };
    for (const auto& c : cases) {
        sdk().showShareToEmail(c.text);
        sdk().showMoreGame(c.text);
        EXPECT_EQ(drainCalls(),
                  (Calls{"sendEmail(" + c.units + ")", "ShowMoreGame(" + c.units + ")"}))
            << c.text;
    }
}

TEST_F(SupSDKJniTest, StringResultsArriveAsUtf8AndNullOrEmptyAsEmpty) {
    struct Case {
        std::optional<std::u16string> java;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {u"", ""},
        {u"/data/capture.png", "/data/capture.png"},
        {u"Pájaro 鸟 \U0001F426", "Pájaro 鸟 \xF0\x9F\x90\xA6"},
    };
    for (const auto& c : cases) {
        jvm_test::setStaticString(kActivity, "captureImgPath", c.java);
        jvm_test::setStaticString(kHelper, "packageName", c.java);
        EXPECT_EQ(sdk().getCaptureImgPath(), c.expected);
        EXPECT_EQ(sdk().getPackageName(), c.expected);
        EXPECT_EQ(drainCalls(), (Calls{"getCaptureImgPath", "GetPackageName"}));
    }
}

TEST_F(SupSDKJniTest, NetworkStateIsWhatJavaAnswersAfterOneLogLineAboutTheLookup) {
    for (bool online : {true, false}) {
        logLines.clear();
        jvm_test::setStaticBoolean(kActivity, "online", online);
        EXPECT_EQ(sdk().isNetworkAvailable(), online);
        EXPECT_EQ(logLines, std::vector<std::string>{"isNetworkAvailable isHaved = true"});
        EXPECT_EQ(drainCalls(), Calls{"isNetworkAvailable"});
    }
}

TEST_F(SupSDKJniTest, AJavaExceptionGivesTheNothingAnswerAndLeavesNothingPending) {
    jvm_test::setStaticBoolean(kPlatform, "throwNext", true);
    sdk().showRate();
    EXPECT_FALSE(jvm_test::env()->ExceptionCheck());
    jvm_test::setStaticString(kActivity, "captureImgPath", u"/data/capture.png");
    jvm_test::setStaticBoolean(kActivity, "throwNext", true);
    EXPECT_EQ(sdk().getCaptureImgPath(), "");
    EXPECT_FALSE(jvm_test::env()->ExceptionCheck());
    EXPECT_EQ(countLog("exception"), 2);
    // Later calls work as before.
    EXPECT_EQ(sdk().getCaptureImgPath(), "/data/capture.png");
    sdk().showRate();
    EXPECT_EQ(drainCalls(), (Calls{"Rate", "getCaptureImgPath", "getCaptureImgPath", "Rate"}));
}

TEST_F(SupSDKJniTest, EveryRewardedCallbackReachesEveryListener) {
    auto& nc = perch::NotificationCenter::instance();
    int first = 0;
    int second = 0;
    int closed = 0;
    bool objectless = true;
    nc.addObserver(&first, ENotify_Finish_WatchVideo, [&](perch::Object* o) {
        ++first;
        objectless = objectless && o == nullptr;
    });
    nc.addObserver(&second, ENotify_Finish_WatchVideo, [&](perch::Object*) { ++second; });
    nc.addObserver(&closed, ENotify_Ad_Closed, [&](perch::Object* o) {
        ++closed;
        objectless = objectless && o == nullptr;
    });

    callJavaStatic("mossowl/bramble/TZNotifyToGame", "OnAdRewarded");
    // Delivered inside the call, before Java gets control back.
    EXPECT_EQ(first, 1);
    callJavaStatic("mossowl/bramble/TZNotifyToGame", "OnAdRewarded");
    callJavaStatic("mossowl/bramble/TZNotifyToGame", "OnAdClosed");

    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(objectless);
    EXPECT_EQ(countLog(ENotify_Finish_WatchVideo), 2);
    EXPECT_EQ(countLog(ENotify_Ad_Closed), 1);
}

TEST_F(SupSDKJniTest, ExitAdPostsExitGameWithoutTouchingJava) {
    int exits = 0;
    perch::NotificationCenter::instance().addObserver(
        &exits, ENotify_Exit_Game, [&](perch::Object* o) { exits += o == nullptr ? 1 : 100; });
    sdk().exitAD();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(drainCalls().empty());
}
