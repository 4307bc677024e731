#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool deflate = true;  // else stored
};

// A zip archive as the packers write one: local headers and data, then the central directory.
std::string zipOf(const std::vector<ZipEntry>& entries);

}  // namespace testing_support
