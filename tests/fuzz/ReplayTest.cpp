// Every committed corpus file and every past crash input, through the same entry points the
// fuzzers call, so a fault once found stays fixed. A sanitizer report ends the run; the file
// being replayed is printed first so the report says which one it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto& [name, target] : fuzzing::targets()) {
        names.push_back(name);
    }
    return names;
}

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> files;
    const fs::path root = fs::path(fuzzing::sourceDir()) / "tests" / "fuzz";
    for (const char* kind : {"corpus", "crashes"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root / kind / target, ec)) {
            if (e.is_regular_file()) {
                files.push_back(e.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EveryCommittedInputRunsCleanly) {
    const std::string name = GetParam();
    const fuzzing::Target target = fuzzing::targets().at(name);
    const auto files = inputsOf(name);
    // Each target is seeded: an empty folder would mean the corpus went missing.
    ASSERT_FALSE(files.empty()) << "no corpus for " << name;
    for (const fs::path& file : files) {
        std::fprintf(stderr, "replaying %s\n", file.string().c_str());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(targetNames()),
                         [](const auto& info) { return info.param; });

TEST(FuzzInputs, SplitPartsKeepsEveryByteBetweenSeparators) {
    struct Case {
        std::string input;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {"a\n--x--\nb", {"a", "b"}},
        {"\n--x--\n", {"", ""}},
        {"a\n--x--\n\n--x--\nc", {"a", "", "c"}},
        {"a\n--x--b", {"a\n--x--b"}},
    };
    for (const Case& c : cases) {
        const auto got = fuzzing::splitParts(c.input, "\n--x--\n");
        ASSERT_EQ(got.size(), c.parts.size()) << c.input;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::string(got[i]), c.parts[i]) << c.input;
        }
    }
}

}  // namespace
