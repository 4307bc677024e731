/*
 * Gives settings tests scratch folders, captured log lines and forked children whose crash or
 * refused access can be watched from the parent. The store is one instance shared by the whole
 * process, so the fixture closes it on both sides of a test. A child works on its own copy of
 * memory: the parent learns what happened there only from a pipe byte, the exit status and the
 * files left on disk.
 */
#include "support/SettingsFixture.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"

namespace fs = std::filesystem;

namespace testing_support {

int commitsDuring(const std::function<void()>& writes) {
    int commits = 0;
    perch::SettingsStore::instance().setCommitHook([&commits] { ++commits; });
    writes();
    // The hook refers to the local counter, so it must be gone before this returns.
    perch::SettingsStore::instance().setCommitHook(nullptr);
    return commits;
}

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bramble-test-XXXXXX";
    // mkdtemp replaces the X's in this very buffer, so the real folder name is known only after
    // the call.
    if (::mkdtemp(templ.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << templ;
    }
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests take permissions away; give them back so everything can be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // One entry that refuses the change, such as a dangling link, must not end the walk.
        ec.clear();
    }
    fs::remove_all(path_, ec);
}

void SettingsFixture::SetUp() {
    perch::SettingsStore::instance().close();
    perch::setLogSink([this](const std::string& line) { lines_.push_back(line); });
}

void SettingsFixture::TearDown() {
    // Closing comes first so that anything it logs still reaches lines_; the sink holds this
    // fixture and must be reset before the fixture is destroyed.
    perch::SettingsStore::instance().close();
    perch::resetLogSink();
}

void killRightAfterWrite(const std::string& path, const std::function<void()>& write) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        perch::SettingsStore::instance().open(path);
        write();
        const char done = 'w';
        if (::write(fds[1], &done, 1) != 1) {
            ::_exit(2);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(fds[1]);
    char done = 0;
    // A child that died or hung without writing fails the test instead of stalling it.
    pollfd pfd{fds[0], POLLIN, 0};
    // poll also returns 1 when the child dies and its end of the pipe closes; read then gives 0
    // bytes and ready stays false. The limit is 20 seconds.
    const bool ready = ::poll(&pfd, 1, 20000) == 1 && ::read(fds[0], &done, 1) == 1;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(ready) << "the child did not finish its write";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

namespace {

void chownTree(const std::string& dir, uid_t uid, gid_t gid) {
    // The iterator does not visit the top folder itself, so it is changed separately.
    ASSERT_EQ(::chown(dir.c_str(), uid, gid), 0) << dir;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0) << e.path();
    }
}

}  // namespace

void runUnprivileged(const std::string& dir, const std::function<void()>& body) {
    if (!runningAsRoot()) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    chownTree(dir, kNobody, kNogroup);
    // Output still buffered here would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // setuid goes last, since without root the groups can no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0) {
            std::fprintf(stderr, "cannot drop to an unprivileged user\n");
            ::_exit(3);
        }
        // Failures in body are recorded only in the child; exit status 1 carries them back, and 3
        // means the user could not be changed.
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    chownTree(dir, 0, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged run died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed (see its output above)";
}

std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support
