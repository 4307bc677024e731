#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace perch {

// Resource search paths and file access. Relative search paths are taken from the resource
// root: the folder that holds res/ (found beside the executable or its parents, or the current
// folder; BRAMBLE_ROOT overrides).
class FileUtils {
public:
    static FileUtils& instance();

    void addSearchPathFront(const std::string& path);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    void setResourceRoot(const std::string& root) {
        root_ = root;
        resolved_.clear();
    }
    const std::string& getResourceRoot() const { return root_; }

    // The full path of the first match in search order; an existing absolute or
    // root-relative path is taken as it is. Empty when nothing matches. Matches (absolute paths
    // too) are remembered until the search paths or the root change: resources are looked up on
    // every effect and image, and files found once are taken to stay for the run.
    std::string fullPathFor(const std::string& file) const;
    bool isFileExist(const std::string& file) const { return !fullPathFor(file).empty(); }
    // The whole file, or empty when it is missing or unreadable.
    std::string readText(const std::string& file) const;
    static std::string readFile(const std::string& fullPath, bool* ok = nullptr);

    // The user's data folder, with a trailing slash; created on demand.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

private:
    FileUtils();
    std::string root_;
    std::vector<std::string> searchPaths_;
    std::string writable_;
    mutable std::unordered_map<std::string, std::string> resolved_;
};

}  // namespace perch
