#pragma once

#include <string>

namespace perch {

// Moves the file `from` to `to` unless `to` exists; returns 0 or an errno value (EEXIST when the
// name is taken). A hard link is tried first, which cannot replace anything; where the file
// system has no hard links in any form (FAT, some phones' storage, the browser's file system,
// which answers EMLINK), it renames after checking the name is free. `link` stands in for the
// system call in tests.
int moveNoReplace(const std::string& from, const std::string& to,
                  int (*link)(const char*, const char*) = nullptr);

}  // namespace perch
