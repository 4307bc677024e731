// The Android project's Java side declares every static method the bridge looks up, with the
// signature the bridge uses, and the two natives the game exports. The sources cannot be
// compiled here (no Android SDK), so their declarations are read as text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#ifdef BRAMBLE_HAVE_JNI
#include "engine/platform/Jni.h"
#include "platform/JniBridge.h"
#endif

namespace {

struct JavaMethod {
    std::string name;
    std::string signature;  // JNI form, "(Ljava/lang/String;)V"
    bool isStatic = false;
    bool isNative = false;
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    const size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// A Java type as written in a declaration, in JNI form; "" for a type this check does not know.
std::string descriptor(std::string type) {
    type = trim(type);
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
        const std::string element = descriptor(type.substr(0, type.size() - 2));
        return element.empty() ? "" : "[" + element;
    }
    static const std::map<std::string, std::string> known = {
        {"void", "V"},
        {"boolean", "Z"},
        {"byte", "B"},
        {"char", "C"},
        {"short", "S"},
        {"int", "I"},
        {"long", "J"},
        {"float", "F"},
        {"double", "D"},
        {"String", "Ljava/lang/String;"},
        {"java.lang.String", "Ljava/lang/String;"},
        {"Object", "Ljava/lang/Object;"},
    };
    const auto it = known.find(type);
    return it == known.end() ? "" : it->second;
}

// The method declarations of a Java source: modifiers, result type, name and parameter types.
std::vector<JavaMethod> declaredMethods(const std::string& source) {
    // Comments could hide or fake declarations.
    const std::string code =
        std::regex_replace(std::regex_replace(source, std::regex(R"(/\*[\s\S]*?\*/)"), " "),
                           std::regex("//[^\n]*"), " ");
    static const std::regex decl(
        R"(((?:(?:public|protected|private|static|final|synchronized|native)\s+)+)([\w.]+(?:\s*\[\s*\])*)\s+(\w+)\s*\(([^)]*)\))");
    std::vector<JavaMethod> out;
    for (std::sregex_iterator it(code.begin(), code.end(), decl), end; it != end; ++it) {
        const std::string modifiers = (*it)[1];
        JavaMethod m;
        m.name = (*it)[3];
        m.isStatic = std::regex_search(modifiers, std::regex(R"(\bstatic\b)"));
        m.isNative = std::regex_search(modifiers, std::regex(R"(\bnative\b)"));
        std::string params = "(";
        std::stringstream list((*it)[4].str());
        for (std::string p; std::getline(list, p, ',');) {
            p = std::regex_replace(trim(p), std::regex(R"(^(final\s+|@\w+\s+)*)"), "");
            if (p.empty()) {
                continue;
            }
            // "String text" or "String... texts": the type is all but the last word.
            const size_t space = p.find_last_of(" \t");
            std::string type = trim(p.substr(0, space));
            if (type.size() > 3 && type.compare(type.size() - 3, 3, "...") == 0) {
                type = type.substr(0, type.size() - 3) + "[]";
            }
            params += descriptor(type);
        }
        m.signature = params + ")" + descriptor((*it)[2]);
        out.push_back(m);
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string androidSource(const std::string& classPath) {
    return std::string(BRAMBLE_SOURCE_DIR) + "/android/app/src/main/java/" + classPath + ".java";
}

bool declares(const std::vector<JavaMethod>& methods, const std::string& name,
              const std::string& signature, bool native) {
    for (const JavaMethod& m : methods) {
        if (m.name == name && m.signature == signature && m.isStatic && m.isNative == native) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(AndroidJavaSideTest, DeclarationsReadAsTheirJniSignatures) {
    const std::string source = R"(
        package x;
        public final class T {
            public static boolean HasVideo() { return false; }
            static void sendEmail(final String text) {}
            public static native void OnAdClosed();
            private static String[] split(int count, byte[] bytes, String... more) { return null; }
            public void instanceMethod(long v) {}
            // public static int Commented();
            /* public static int AlsoCommented(); */
        })";
    const std::vector<JavaMethod> methods = declaredMethods(source);
    ASSERT_EQ(methods.size(), 5u);
    const std::vector<std::tuple<std::string, std::string, bool, bool>> expected = {
        {"HasVideo", "()Z", true, false},
        {"sendEmail", "(Ljava/lang/String;)V", true, false},
        {"OnAdClosed", "()V", true, true},
        {"split", "(I[B[Ljava/lang/String;)[Ljava/lang/String;", true, false},
        {"instanceMethod", "(J)V", false, false},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::get<0>(expected[i]));
        EXPECT_EQ(methods[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(methods[i].signature, std::get<1>(expected[i]));
        EXPECT_EQ(methods[i].isStatic, std::get<2>(expected[i]));
        EXPECT_EQ(methods[i].isNative, std::get<3>(expected[i]));
    }
    // A method with another signature or without static does not answer a lookup.
    EXPECT_FALSE(declares(methods, "HasVideo", "()I", false));
    EXPECT_FALSE(declares(methods, "instanceMethod", "(J)V", false));
    EXPECT_FALSE(declares(methods, "Commented", "()I", false));
}

TEST(AndroidJavaSideTest, DeclaresEveryMethodTheBridgeLooksUp) {
#ifndef BRAMBLE_HAVE_JNI
    GTEST_SKIP() << "built without the Java bridge";
#else
    // Every operation of the bridge, each looking its method up once; without a JVM nothing is
    // found and nothing is called.
    std::set<std::tuple<std::string, std::string, std::string>> lookups;
    perch::Jni::setLookupObserver([&](const char* cls, const char* name, const char* signature) {
        lookups.emplace(cls, name, signature);
    });
    JniBridge bridge;
    bridge.hasVideo();
    bridge.showVideo();
    bridge.showRate();
    bridge.showShareToEmail("text");
    bridge.showMoreGame("pack");
    bridge.getCaptureImgPath();
    bridge.isNetworkAvailable();
    bridge.getPackageName();
    bridge.deliverQueued();
    perch::Jni::setLookupObserver(nullptr);
    EXPECT_EQ(lookups.size(), 9u);

    for (const auto& [cls, name, signature] : lookups) {
        SCOPED_TRACE(cls + "." + name + signature);
        const std::string source = readFile(androidSource(cls));
        ASSERT_FALSE(source.empty()) << "no Java source for " << cls;
        EXPECT_TRUE(declares(declaredMethods(source), name, signature, false));
    }

    // The callbacks the game exports as Java_mossowl_bramble_TZNotifyToGame_*.
    const auto notify = declaredMethods(readFile(androidSource("mossowl/bramble/TZNotifyToGame")));
    EXPECT_TRUE(declares(notify, "OnAdRewarded", "()V", true));
    EXPECT_TRUE(declares(notify, "OnAdClosed", "()V", true));
    EXPECT_TRUE(declares(notify, "OnCallbacksQueued", "()V", true));
    EXPECT_TRUE(declares(notify, "OnAudioFocus", "(Z)V", true));
    EXPECT_TRUE(declares(notify, "OnSafeArea", "(II)V", true));
#endif
}
