// SupSDK against the test's Java side in a real JVM.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "JvmHarness.h"
#include "app/SafeArea.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/Jni.h"
#include "engine/runtime/AppLifecycle.h"
#include "platform/SupSDK.h"
#include "util/NotificationNames.h"
#include "util/ScreenMetrics.h"

using jvm_test::drainCalls;
using Calls = std::vector<std::string>;

namespace {

// Class paths with slashes, the form FindClass takes; a name with dots would not be found.
constexpr const char* kPlatform = "mossowl/bramble/TZPlatform";
constexpr const char* kActivity = "mossowl/bramble/TZActivity";
constexpr const char* kHelper = "mossowl/platform/TZPlatformHelper";

// The base fixture hands the JVM to the engine, empties the call record and captures the log
// before each test. Its TearDown also fails a test that leaves a Java exception pending or makes
// the JVM print a JNI warning, so the tests below check that without saying so.
class SupSDKJniTest : public jvm_test::JvmFixture {
protected:
    SupSDK& sdk() { return *SupSDK::getInstance(); }
};

// Calls a static method of the Java side as the Java side itself would.
void callJavaStatic(const char* cls, const char* name) {
    // The ASSERTs here leave only this helper, not the calling test, which goes on with the
    // failure recorded.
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
    // The backend follows the VM that is set at the moment of asking. The next test's SetUp sets
    // it again, so nothing is restored here.
    perch::Jni::setJavaVM(nullptr);
    EXPECT_EQ(sdk().activeBackend(), SupSDK::Backend::Desktop);
}

TEST_F(SupSDKJniTest, HasVideoIsWhatJavaAnswers) {
    // Both answers are tried, as false is also what the game gets when the Java method is missing.
    for (bool answer : {true, false}) {
        jvm_test::setStaticBoolean(kPlatform, "hasVideo", answer);
        EXPECT_EQ(sdk().getHasVideo(), answer);
        EXPECT_EQ(drainCalls(), Calls{"HasVideo"});
    }
}

TEST_F(SupSDKJniTest, VoidOperationsCallTheirMethodOnce) {
    sdk().showVideo();
    sdk().showRate();
    // drainCalls empties the record as it reads it, so this holds exactly the calls since SetUp:
    // one each, in this order.
    EXPECT_EQ(drainCalls(), (Calls{"ShowVideo", "Rate"}));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SupSDKJniTest, TextReachesJavaCharacterForCharacter) {
    struct Case {
        std::string text;
        std::string units;  // UTF-16 as Java sees it
    };
    // The bird U+1F426 takes four bytes in UTF-8 but two units in Java: 0x1F426 - 0x10000 =
    // 0xF426, whose upper bits 0x3D give d83d and whose low ten bits 0x026 give dc26. JNI's
    // modified UTF-8 has no four-byte form, so handing these bytes to NewStringUTF as they are
    // would not give this text.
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
    // nullopt stores a Java null. In the last case the surrogate pair must come out as one
    // four-byte sequence; GetStringUTFChars alone would give two of three bytes.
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
        // The "true" tells that the method was found, not that the network is up, so the line is
        // the same in both passes.
        EXPECT_EQ(logLines, std::vector<std::string>{"isNetworkAvailable isHaved = true"});
        EXPECT_EQ(drainCalls(), Calls{"isNetworkAvailable"});
    }
}

TEST_F(SupSDKJniTest, AJavaExceptionGivesTheNothingAnswerAndLeavesNothingPending) {
    // The flag acts on one call only: the second call of each method below succeeds without
    // resetting it.
    jvm_test::setStaticBoolean(kPlatform, "throwNext", true);
    sdk().showRate();
    EXPECT_FALSE(jvm_test::env()->ExceptionCheck());
    // A path is set before the throw, so the empty answer can come only from the exception.
    jvm_test::setStaticString(kActivity, "captureImgPath", u"/data/capture.png");
    jvm_test::setStaticBoolean(kActivity, "throwNext", true);
    EXPECT_EQ(sdk().getCaptureImgPath(), "");
    EXPECT_FALSE(jvm_test::env()->ExceptionCheck());
    EXPECT_EQ(countLog("exception"), 2);
    // Later calls work as before.
    EXPECT_EQ(sdk().getCaptureImgPath(), "/data/capture.png");
    sdk().showRate();
    // The two calls that threw are in the record as well, so they did reach Java.
    EXPECT_EQ(drainCalls(), (Calls{"Rate", "getCaptureImgPath", "getCaptureImgPath", "Rate"}));
}

TEST_F(SupSDKJniTest, EveryRewardedCallbackReachesEveryListener) {
    auto& nc = perch::NotificationCenter::instance();
    int first = 0;
    int second = 0;
    int closed = 0;
    bool objectless = true;
    // The address of each counter is the observer's key, which is why every listener has a
    // variable of its own.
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
    // One log line per posting, not per listener: two rewards heard by two listeners give 2, not
    // 4.
    EXPECT_EQ(countLog(ENotify_Finish_WatchVideo), 2);
    EXPECT_EQ(countLog(ENotify_Ad_Closed), 1);
}

TEST_F(SupSDKJniTest, ExitAdPostsExitGameWithoutTouchingJava) {
    int exits = 0;
    // A posting without an object adds 1 and one with an object adds 100, so a total of 1 proves a
    // single posting and a null object at once.
    perch::NotificationCenter::instance().addObserver(
        &exits, ENotify_Exit_Game, [&](perch::Object* o) { exits += o == nullptr ? 1 : 100; });
    sdk().exitAD();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(drainCalls().empty());
}

namespace {

// Runs `calls` on a thread of its own attached to the JVM, as a provider or listener would.
void onJavaThread(const std::function<void(JNIEnv*, jclass)>& calls) {
    // A JNIEnv belongs to one thread, so the new thread attaches to get its own and must detach
    // before it ends.
    std::thread other([&calls] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(jvm_test::vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr),
                  JNI_OK);
        jclass cls = env->FindClass("mossowl/bramble/TZNotifyToGame");
        calls(env, cls);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
        jvm_test::vm()->DetachCurrentThread();
    });
    // Waiting here means that the posts are complete on return, and that `calls` outlives the
    // thread using it.
    other.join();
}

// Both env and cls must come from the calling thread, since a local reference is valid only there.
void post(JNIEnv* env, jclass cls, const char* name) {
    env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, name, "()V"));
    EXPECT_FALSE(env->ExceptionCheck()) << name;
}

}  // namespace

// A video provider reports from its own thread; the game hears of it at the start of its next
// frame, on its own thread, the reward before the close.
TEST_F(SupSDKJniTest, CallbacksPostedOnAnotherThreadArriveAtTheNextFrameOnTheGameThread) {
    auto& nc = perch::NotificationCenter::instance();
    // The test's own thread plays the game thread, as it is the one that calls stage.update.
    const std::thread::id game = std::this_thread::get_id();
    std::vector<std::string> heard;
    bool onGameThread = true;
    nc.addObserver(&heard, ENotify_Finish_WatchVideo, [&](perch::Object*) {
        heard.push_back("rewarded");
        onGameThread = onGameThread && std::this_thread::get_id() == game;
    });
    nc.addObserver(&onGameThread, ENotify_Ad_Closed, [&](perch::Object*) {
        heard.push_back("closed");
        onGameThread = onGameThread && std::this_thread::get_id() == game;
    });
    SupSDK::deliverEachFrame();
    perch::Stage& stage = perch::Stage::current();
    // A frame with nothing posted must deliver nothing; the check for an empty `heard` below
    // covers this one too.
    stage.update(1.0f / 60.0f);

    // The close first, as a provider may report them: the game still hears the reward first.
    onJavaThread([](JNIEnv* env, jclass cls) {
        post(env, cls, "postClosed");
        post(env, cls, "postRewarded");
    });
    EXPECT_TRUE(heard.empty()) << "nothing reaches the game between frames";

    stage.update(1.0f / 60.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"rewarded", "closed"}));
    EXPECT_TRUE(onGameThread);
    stage.update(1.0f / 60.0f);
    EXPECT_EQ(heard.size(), 2u) << "each delivered once";
    // The stage outlives the test, so the hook is taken off. The observers refer to local
    // variables and must go before those do.
    stage.setFrameStart(nullptr);
    nc.removeAllObservers(&heard);
    nc.removeAllObservers(&onGameThread);
}

// The focus listener runs on Android's main thread; the sound pauses and plays on at the game's
// next frame, and the player's own setting (mute) is never touched.
TEST_F(SupSDKJniTest, AudioFocusPausesAndResumesTheSoundAtTheNextFrame) {
    auto silent = std::make_unique<perch::SilentAudio>(false);
    // Taken before the move; it stays valid for as long as the installed audio owns the object,
    // that is until the last line of the test.
    perch::SilentAudio* audio = silent.get();
    auto previous = perch::installAudio(std::move(silent));
    SupSDK::deliverEachFrame();
    perch::Stage& stage = perch::Stage::current();
    const auto focus = [](bool has) {
        onJavaThread([has](JNIEnv* env, jclass cls) {
            env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "postAudioFocus", "(Z)V"),
                                      has ? JNI_TRUE : JNI_FALSE);
        });
    };
    // Returns the operations since the last call and clears them, so each expectation sees only
    // what its own step caused.
    const auto ops = [audio] {
        std::vector<perch::AudioCall::Op> out;
        for (const auto& c : audio->calls()) {
            out.push_back(c.op);
        }
        audio->clearCalls();
        return out;
    };
    using Op = perch::AudioCall::Op;

    focus(false);
    EXPECT_TRUE(ops().empty());
    stage.update(1.0f / 60.0f);
    EXPECT_EQ(ops(), std::vector<Op>{Op::PauseAll});
    EXPECT_FALSE(perch::AppLifecycle::instance().hasAudioFocus());
    // Lost and regained before one frame: the sound is still paused from the frame before, so a
    // single ResumeAll is due and no second PauseAll.
    focus(false);
    focus(true);
    stage.update(1.0f / 60.0f);
    EXPECT_EQ(ops(), std::vector<Op>{Op::ResumeAll}) << "only the latest focus counts";
    EXPECT_TRUE(perch::AppLifecycle::instance().hasAudioFocus());

    stage.setFrameStart(nullptr);
    perch::installAudio(std::move(previous));
}

// The window's insets in pixels become the HUD's margin in design points.
TEST_F(SupSDKJniTest, InsetsFromJavaBecomeTheSafeMarginAtTheNextFrame) {
    perch::Stage& stage = perch::Stage::current();
    // The stage and the margin are shared with other tests, so their values are kept here and put
    // back at the end. The check in between is an EXPECT, so a failure does not skip that.
    const perch::Size frame = stage.getFrameSize();
    const perch::Size design = stage.getWinSize();
    const float margin = HUD_SAFE_MARGIN;
    stage.setFrameSize({1080, 2400});
    // The same scale on both axes: 640 / 1080 = 0.5926 and 1422.2222 / 2400 = 0.5926 design points
    // per pixel.
    stage.setDesignResolution({640, 1422.2222f});
    SupSDK::deliverEachFrame();
    // The insets wait for the frame start, which passes them to this handler, so it has to be set
    // before the update below.
    SupSDK::setSafeAreaHandler(SafeArea::applyInsets);
    onJavaThread([](JNIEnv* env, jclass cls) {
        env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "postInsets", "(II)V"), 130, 63);
    });
    stage.update(1.0f / 60.0f);
    // 130 * 640 / 1080 = 77.04, which becomes 78. The other inset, 63 pixels, would give only
    // 37.3.
    EXPECT_EQ(HUD_SAFE_MARGIN, 78.0f) << "130 pixels of status bar and cutout, rounded up";

    stage.setFrameStart(nullptr);
    stage.setFrameSize(frame);
    stage.setDesignResolution(design);
    HUD_SAFE_MARGIN = margin;
}
