#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace perch {

// Open fonts by (resolved file, point size), shared by every label that uses them.
class FontCache {
public:
    static FontCache& instance();
    // Null, with one log line per file, when the font cannot be found or opened.
    TTF_Font* get(const std::string& fontFile, int pointSize);
    // Closes every font and forgets reported failures (tests reset it between cases).
    void clear();
    size_t size() const { return fonts_.size(); }
    // Starts the font library once; false when it cannot start.
    static bool ensureLibrary();

private:
    FontCache() = default;
    ~FontCache();
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> reported_;
};

}  // namespace perch
