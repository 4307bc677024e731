#include "engine/platform/MoveNoReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace perch {

int moveNoReplace(const std::string& from, const std::string& to,
                  int (*link)(const char*, const char*)) {
    if (link == nullptr) {
        link = ::link;
    }
    if (link(from.c_str(), to.c_str()) == 0) {
        return ::unlink(from.c_str()) == 0 ? 0 : errno;
    }
    // Any other failure may only mean "no hard links here"; a rename that truly cannot work
    // fails in its own right below.
    if (errno == EEXIST) {
        return EEXIST;
    }
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace perch
