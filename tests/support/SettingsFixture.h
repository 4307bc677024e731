#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// How many commits reached the settings file while `writes` ran: values saved together reach it
// in one.
int commitsDuring(const std::function<void()>& writes);

// A fresh folder from mkdtemp, removed with everything in it (permissions restored first).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Each test gets its own folder and log capture, and the settings store is closed before and
// after so no test sees another's file or values.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string dbPath() const { return dir.file("settings.db"); }
    // Lines logged since the test began (or since the last clearLog()).
    const std::vector<std::string>& logLines() const { return lines_; }
    void clearLog() { lines_.clear(); }

    TempDir dir;

private:
    std::vector<std::string> lines_;
};

// Forks; the child opens the store at `path`, runs `write`, signals the parent and is killed
// with SIGKILL at once, before it can close anything. The store must be closed in the caller.
void killRightAfterWrite(const std::string& path, const std::function<void()>& write);

bool runningAsRoot();
// Runs `body` as a user the file permissions bind. Under root (as on CI) the folder is handed
// to "nobody" and `body` runs in a child that has dropped to that user; its failures fail the
// caller's test. Elsewhere `body` simply runs here.
void runUnprivileged(const std::string& dir, const std::function<void()>& body);
std::string readBytes(const std::string& file);
void writeBytes(const std::string& file, const std::string& bytes);
// Names in `dir` that start with `prefix`, sorted.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix);

}  // namespace testing_support
