#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace perch {

// Inflates zlib or gzip data (windowBits 15 + 32 detects which) into exactly the `expected`
// bytes a layer holds, or fewer (the caller reports the count). It stops one byte past
// `expected`, so a small file that would inflate to gigabytes costs no more than the layer;
// `consumed`, when given, receives how much of `in` was read.
bool inflateExact(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out,
                  std::string& error, size_t* consumed = nullptr);

}  // namespace perch
