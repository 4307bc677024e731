#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace perch {

// Open fonts by (resolved file, point size, outline width), shared by every label that uses
// them. Outlined text has fonts of its own: changing a font's outline empties its glyph cache,
// and outlined captions are made on every move.
class FontCache {
public:
    static FontCache& instance();
    // Null, with one log line per file, when the font cannot be found or opened.
    TTF_Font* get(const std::string& fontFile, int pointSize, int outline = 0);
    // Closes every font and forgets reported failures (tests reset it between cases).
    void clear();
    size_t size() const { return fonts_.size(); }
    // Starts the font library once; false when it cannot start.
    static bool ensureLibrary();

private:
    FontCache() = default;
    ~FontCache();
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
    std::set<std::string> reported_;
};

}  // namespace perch
