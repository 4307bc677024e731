#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <optional>
#include <string>
#include <vector>

namespace jvm_test {

// The process's one JVM (a second cannot be created), started on first use with this suite's
// compiled Java classes on its class path and the game's natives bound.
JavaVM* vm();
JNIEnv* env();

// Test-side access to the Java stand-ins that does not go through the helper under test:
// strings are made from UTF-16 units and the call record is plain ASCII.
void setStaticBoolean(const char* classPath, const char* field, bool value);
void setStaticString(const char* classPath, const char* field,
                     const std::optional<std::u16string>& value);
// The calls recorded by mossowl.testkit.CallLog since the last drain, one per entry.
std::vector<std::string> drainCalls();

// Every test starts with the JVM handed to the engine, an empty notification centre and the
// log captured, and must leave no Java exception pending.
class JvmFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Log lines containing `part`.
    int countLog(const std::string& part) const;

    std::vector<std::string> logLines;

private:
    int warningsBefore_ = 0;
};

}  // namespace jvm_test
