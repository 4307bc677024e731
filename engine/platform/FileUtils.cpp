#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace perch {
namespace {

std::string findResourceRoot() {
    if (const char* env = std::getenv("BRAMBLE_ROOT"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        for (int up = 0; up < 4 && !dir.empty(); ++up) {
            if (fs::is_directory(dir / "res", ec)) {
                return dir.string();
            }
            dir = dir.parent_path();
        }
    }
    return fs::current_path(ec).string();
}

bool isRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() : root_(findResourceRoot()) {}

void FileUtils::addSearchPathFront(const std::string& path) {
    searchPaths_.insert(searchPaths_.begin(), path);
    resolved_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_ = paths;
    resolved_.clear();
}

std::string FileUtils::fullPathFor(const std::string& file) const {
    if (file.empty()) {
        return {};
    }
    if (auto it = resolved_.find(file); it != resolved_.end()) {
        return it->second;
    }
    fs::path f(file);
    if (f.is_absolute()) {
        // Effects name their images by absolute path; each would cost a stat() otherwise.
        return isRegularFile(f) ? resolved_[file] = file : std::string();
    }
    for (const auto& sp : searchPaths_) {
        fs::path base(sp);
        if (base.is_relative()) {
            base = fs::path(root_) / base;
        }
        fs::path candidate = base / f;
        if (isRegularFile(candidate)) {
            return resolved_[file] = candidate.lexically_normal().string();
        }
    }
    fs::path direct = fs::path(root_) / f;
    if (isRegularFile(direct)) {
        return resolved_[file] = direct.lexically_normal().string();
    }
    return {};
}

std::string FileUtils::readFile(const std::string& fullPath, bool* ok) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        if (ok != nullptr) {
            *ok = false;
        }
        return {};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (ok != nullptr) {
        *ok = !in.bad();
    }
    return ss.str();
}

std::string FileUtils::readText(const std::string& file) const {
    const std::string full = fullPathFor(file);
    if (full.empty()) {
        return {};
    }
    return readFile(full);
}

std::string FileUtils::getWritablePath() const {
    std::string dir = writable_;
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg != nullptr && *xdg != '\0') {
            dir = std::string(xdg) + "/bramble";
        } else if (home != nullptr && *home != '\0') {
            dir = std::string(home) + "/.local/share/bramble";
        } else {
            dir = "./bramble-data";
        }
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        log("cannot create data folder %s: %s", dir.c_str(), ec.message().c_str());
    }
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) {
    writable_ = dir;
}

}  // namespace perch
