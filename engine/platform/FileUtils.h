#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_RWops;

namespace perch {

class ZipArchive;

// Resource search paths and file access: the one way content is found and read. Relative
// search paths are taken from the resource root: the folder that holds res/ (found beside the
// executable or its parents, or the current folder; BRAMBLE_ROOT overrides), or a zip archive
// holding res/ (the packed content, or on a phone the APK with its assets/ folder). A file in
// an archive has a full path of the archive's path followed by the entry's name
// (".../content.zip/res/imgs/a.png"), so callers join and split paths as for a folder.
class FileUtils {
public:
    static FileUtils& instance();

    void addSearchPathFront(const std::string& path);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // A folder, a zip archive, or a folder inside one ("game.apk/assets"). False, with the
    // reason in `error` and the root unchanged, when it is none of these.
    bool setContent(const std::string& root, std::string* error = nullptr);
    // As setContent, keeping a root that is not there (tests point it at folders made later).
    void setResourceRoot(const std::string& root);
    const std::string& getResourceRoot() const { return root_; }
    // The archive content is read from, or empty when it comes from a folder.
    std::string archivePath() const;

    // The full path of the first match in search order; an existing absolute or
    // root-relative path is taken as it is. Empty when nothing matches. Matches (absolute paths
    // too) are remembered until the search paths or the root change: resources are looked up on
    // every effect and image, and files found once are taken to stay for the run.
    std::string fullPathFor(const std::string& file) const;
    bool isFileExist(const std::string& file) const { return !fullPathFor(file).empty(); }
    // The whole file, or empty when it is missing or unreadable.
    std::string readText(const std::string& file) const;

    // Reading a full path (one fullPathFor gave, or a path joined from one): from the archive
    // when content comes from one (nothing outside it is read then), else from the file system.
    static bool isFile(const std::string& fullPath);
    static std::optional<uint64_t> fileSize(const std::string& fullPath);
    static std::string readFile(const std::string& fullPath, bool* ok = nullptr);
    // An SDL stream of the file for the libraries that read through one (fonts, sounds); the
    // caller closes it, or hands it on with freesrc. Null when it cannot be read.
    static SDL_RWops* openRW(const std::string& fullPath);

    // The user's data folder, with a trailing slash; created on demand.
    std::string getWritablePath() const;
    // The same folder, created and checked writable; empty, with the reason in `why`, when it
    // cannot be written. Android keeps it in the app's internal files folder.
    std::string writableFolder(std::string* why = nullptr) const;
    std::string defaultWritablePath() const;
    void setWritablePath(const std::string& dir);

private:
    FileUtils();
    // With an archive mounted, the entry a path names ("" for none); nullopt for a folder.
    std::optional<std::string> entryFor(const std::string& fullPath) const;

    std::string root_;
    std::vector<std::string> searchPaths_;
    std::string writable_;
    std::shared_ptr<ZipArchive> archive_;
    mutable std::unordered_map<std::string, std::string> resolved_;
};

}  // namespace perch
