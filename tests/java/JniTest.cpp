// The engine's JNI helper against a real JVM.
#include <thread>

#include "JvmHarness.h"
#include "engine/platform/Jni.h"

using perch::Jni;
using perch::JniLocalRef;

namespace {

// JNI looks classes up by their path with slashes; the dotted form is tested below as a failure.
constexpr const char* kPlatform = "mossowl/bramble/TZPlatform";

// The fixture hands the JVM to Jni before each test and collects log lines in logLines. Afterwards
// it fails the test if a Java exception is still pending or the JVM reported a misuse of JNI.
class JniTest : public jvm_test::JvmFixture {};

// Writes each UTF-16 unit as four hex digits with blanks between, the same form javaUnits returns:
// "ab" becomes "0061 0062".
std::string hexUnits(const std::u16string& s) {
    std::string out;
    char buf[8];
    for (size_t i = 0; i < s.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%04x", i > 0 ? " " : "", static_cast<unsigned>(s[i]));
        out += buf;
    }
    return out;
}

// What Java holds in the string, as CallLog writes it (ASCII).
std::string javaUnits(jstring s) {
    JNIEnv* env = jvm_test::env();
    auto m = Jni::getStaticMethod("mossowl/testkit/CallLog", "units",
                                  "(Ljava/lang/String;)Ljava/lang/String;");
    EXPECT_TRUE(m);
    JniLocalRef<jstring> r(
        env, static_cast<jstring>(env->CallStaticObjectMethod(m.classID, m.methodID, s)));
    // With an exception pending hardly any JNI call is allowed. ExceptionDescribe prints it and
    // also clears it, so the fixture's own check does not fail a second time.
    if (env->ExceptionCheck() || !r) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "CallLog.units failed";
        return {};
    }
    const char* chars = env->GetStringUTFChars(r.get(), nullptr);
    // The characters belong to the JVM until released, so they are copied first.
    std::string out(chars);
    env->ReleaseStringUTFChars(r.get(), chars);
    return out;
}

}  // namespace

TEST_F(JniTest, FindsAStaticMethodWithItsEnvironmentAndClass) {
    auto m = Jni::getStaticMethod(kPlatform, "HasVideo", "()Z");
    ASSERT_TRUE(m);
    EXPECT_EQ(m.env, jvm_test::env());
    EXPECT_NE(m.classID, nullptr);
    EXPECT_NE(m.methodID, nullptr);
    // A successful lookup logs nothing, which lets other tests count lines to find failures.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(JniTest, MissingClassOrMethodIsNotFoundWithOneLogLineAndNoPendingException) {
    struct Case {
        const char* cls;
        const char* name;
        const char* sig;
    };
    const Case cases[] = {
        {"mossowl/bramble/NoSuchClass", "HasVideo", "()Z"},
        {"mossowl.bramble.TZPlatform", "HasVideo", "()Z"},  // dotted path is not a class path
        {kPlatform, "NoSuchMethod", "()V"},
        {kPlatform, "HasVideo", "()V"},   // right name, wrong signature
        {kPlatform, "sendEmail", "()V"},  // its argument left out
    };
    for (const auto& c : cases) {
        // Cleared for each case, as the check below wants exactly one line per failed lookup.
        logLines.clear();
        auto m = Jni::getStaticMethod(c.cls, c.name, c.sig);
        EXPECT_FALSE(m) << c.cls << "." << c.name << c.sig;
        // Holds even where the class exists and only the method is missing, so no half-filled
        // result gets out.
        EXPECT_EQ(m.classID, nullptr);
        EXPECT_FALSE(jvm_test::env()->ExceptionCheck()) << c.cls << "." << c.name;
        EXPECT_EQ(logLines.size(), 1u) << c.cls << "." << c.name;
        // Calls on a method that was not found do nothing.
        Jni::callStaticVoid(m);
        EXPECT_FALSE(Jni::callStaticBoolean(m));
        EXPECT_EQ(Jni::callStaticString(m), "");
    }
}

TEST_F(JniTest, NoVmMeansNoEnvironmentAndNothingFound) {
    // Only lasts for this test, since SetUp sets the JVM again before the next one.
    Jni::setJavaVM(nullptr);
    EXPECT_EQ(Jni::getEnv(), nullptr);
    EXPECT_FALSE(Jni::getStaticMethod(kPlatform, "HasVideo", "()Z"));
}

TEST_F(JniTest, StringsCrossIntactBothWays) {
    struct Case {
        std::string utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"", u""},
        {"com.example.game", u"com.example.game"},
        {"Pájaro 鸟", u"Pájaro 鸟"},
        // Outside the basic plane: four UTF-8 bytes, a surrogate pair in Java. Modified
        // UTF-8 would get this wrong.
        {"bird \xF0\x9F\x90\xA6", u"bird \U0001F426"},
        // An embedded NUL is one zero byte in UTF-8 (two bytes in modified UTF-8).
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    JNIEnv* env = jvm_test::env();
    for (const auto& c : cases) {
        // Each string is checked in three ways: its length in Java, the units Java holds, and the
        // way back to UTF-8. A conversion wrong in both directions alike could pass the round trip
        // alone. The bird text has 9 bytes but 7 units, because its last character takes two.
        JniLocalRef<jstring> s = Jni::newStringRef(env, c.utf8);
        ASSERT_TRUE(s) << c.utf8;
        EXPECT_EQ(env->GetStringLength(s.get()), static_cast<jsize>(c.units.size())) << c.utf8;
        EXPECT_EQ(javaUnits(s.get()), hexUnits(c.units)) << c.utf8;
        EXPECT_EQ(Jni::toStdString(env, s.get()), c.utf8);
    }
}

TEST_F(JniTest, StringsMadeInJavaArriveAsRealUtf8) {
    JNIEnv* env = jvm_test::env();
    const std::u16string text = u"Pájaro 鸟 \U0001F426";
    // jchar and char16_t are both 16 bits wide, so the text passes unchanged, surrogate pair
    // included. It is made without newStringRef, which tests toStdString by itself.
    JniLocalRef<jstring> s(env, env->NewString(reinterpret_cast<const jchar*>(text.data()),
                                               static_cast<jsize>(text.size())));
    EXPECT_EQ(Jni::toStdString(env, s.get()), "Pájaro 鸟 \xF0\x9F\x90\xA6");
    EXPECT_EQ(Jni::toStdString(env, nullptr), "");
}

TEST_F(JniTest, MalformedUtf8BecomesReplacementCharacters) {
    JNIEnv* env = jvm_test::env();
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one
    // of them. The byte FF never occurs in valid UTF-8; it turns into U+FFFD, so the way back
    // gives EF BF BD and not the original byte.
    JniLocalRef<jstring> s = Jni::newStringRef(env,
                                               "a\xFF"
                                               "b");
    ASSERT_TRUE(s);
    EXPECT_EQ(javaUnits(s.get()), "0061 fffd 0062");
    EXPECT_EQ(Jni::toStdString(env, s.get()),
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(JniTest, AJavaExceptionIsClearedLoggedAndAnswersFalse) {
    // hasVideo is true so that the false below can only come from the exception, not from the
    // method's normal answer.
    jvm_test::setStaticBoolean(kPlatform, "hasVideo", true);
    jvm_test::setStaticBoolean(kPlatform, "throwNext", true);
    auto m = Jni::getStaticMethod(kPlatform, "HasVideo", "()Z");
    ASSERT_TRUE(m);
    EXPECT_FALSE(Jni::callStaticBoolean(m));
    EXPECT_FALSE(jvm_test::env()->ExceptionCheck());
    EXPECT_EQ(countLog("exception"), 1);
    // The method works again on the next call.
    EXPECT_TRUE(Jni::callStaticBoolean(m));
    // Static Java fields live as long as the JVM, which the tests of this program share.
    jvm_test::setStaticBoolean(kPlatform, "hasVideo", false);
}

TEST_F(JniTest, AnotherThreadIsAttachedOnDemand) {
    JNIEnv* other = nullptr;
    bool found = false;
    std::thread worker([&] {
        // A JNIEnv belongs to one thread, so the worker must get another than the main thread's.
        // No attach call is made here; getEnv does it.
        other = Jni::getEnv();
        found = static_cast<bool>(Jni::getStaticMethod(kPlatform, "Rate", "()V"));
        // A thread has to detach before it ends. From then on its environment is invalid, so other
        // is only compared as a pointer afterwards.
        jvm_test::vm()->DetachCurrentThread();
    });
    // Joining first makes it sound to read other and found without a lock.
    worker.join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, jvm_test::env());
    EXPECT_TRUE(found);
}
