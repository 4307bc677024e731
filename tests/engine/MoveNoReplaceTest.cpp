/*
 * Runs moveNoReplace against real files in a temporary directory and checks its return code
 * together with what is left under both names. The parameterized tests pass in a link function
 * that fails with a chosen errno, which forces the path taken when hard links are refused. The
 * last test leaves that argument out and uses the default. A result of 0 means the file now exists
 * only under the new name, while EEXIST means the target was taken and its content was kept.
 */
#include "engine/platform/MoveNoReplace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/SettingsFixture.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Mimics the POSIX link convention of returning -1 with the reason in errno, where the code under
// test can look for it.
int linkFailsWith(int err) {
    errno = err;
    return -1;
}

// The temporary stream closes at the end of the statement, so the text is flushed before the move
// starts.
void write(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each way a file system can refuse a hard link. The browser's answers EMLINK; none of them may
// keep a damaged settings file from being set aside.
struct NoLink {
    const char* name;
    int (*link)(const char*, const char*);
};
const NoLink kNoLinks[] = {
    {"EMLINK", [](const char*, const char*) { return linkFailsWith(EMLINK); }},
    {"EPERM", [](const char*, const char*) { return linkFailsWith(EPERM); }},
    {"ENOSYS", [](const char*, const char*) { return linkFailsWith(ENOSYS); }},
    {"EXDEV", [](const char*, const char*) { return linkFailsWith(EXDEV); }},
    {"EACCES", [](const char*, const char*) { return linkFailsWith(EACCES); }},
};

class MoveNoReplaceTest : public testing::TestWithParam<NoLink> {};

TEST_P(MoveNoReplaceTest, WithoutHardLinksTheFileIsRenamed) {
    TempDir dir;
    const fs::path from = fs::path(dir.path()) / "settings.db";
    const fs::path to = fs::path(dir.path()) / "settings.db.damaged-1";
    write(from, "damaged");
    EXPECT_EQ(perch::moveNoReplace(from.string(), to.string(), GetParam().link), 0);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read(to), "damaged");
}

TEST_P(MoveNoReplaceTest, WithoutHardLinksATakenNameIsNeverReplaced) {
    TempDir dir;
    const fs::path from = fs::path(dir.path()) / "settings.db";
    const fs::path to = fs::path(dir.path()) / "settings.db.damaged-1";
    write(from, "new damage");
    write(to, "earlier copy");
    EXPECT_EQ(perch::moveNoReplace(from.string(), to.string(), GetParam().link), EEXIST);
    EXPECT_EQ(read(from), "new damage");
    EXPECT_EQ(read(to), "earlier copy");
}

// The errno name becomes the test's suffix, so a failure shows which refusal caused it.
INSTANTIATE_TEST_SUITE_P(Settings, MoveNoReplaceTest, testing::ValuesIn(kNoLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveNoReplace, WithHardLinksATakenNameIsNeverReplaced) {
    TempDir dir;
    const fs::path from = fs::path(dir.path()) / "a";
    const fs::path to = fs::path(dir.path()) / "b";
    write(from, "one");
    write(to, "two");
    EXPECT_EQ(perch::moveNoReplace(from.string(), to.string()), EEXIST);
    EXPECT_EQ(read(to), "two");
    // The refused move left the source in place, so freeing the name lets the same call succeed.
    fs::remove(to);
    EXPECT_EQ(perch::moveNoReplace(from.string(), to.string()), 0);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read(to), "one");
}

}  // namespace
