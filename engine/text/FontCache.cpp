#include "engine/text/FontCache.h"

#include <algorithm>

#include <SDL_ttf.h>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace perch {

FontCache& FontCache::instance() {
    // Never destroyed: fonts may be closed only while the library is up, and exit order of
    // statics is not ours to rely on.
    static FontCache* cache = new FontCache();
    return *cache;
}

FontCache::~FontCache() {
    clear();
}

bool FontCache::ensureLibrary() {
    if (TTF_WasInit() != 0) {
        return true;
    }
    if (TTF_Init() != 0) {
        log("font library unavailable: %s", TTF_GetError());
        return false;
    }
    return true;
}

TTF_Font* FontCache::get(const std::string& fontFile, int pointSize, int outline) {
    outline = std::max(0, outline);
    if (pointSize < 1) {
        pointSize = 1;
    }
    const std::string full = FileUtils::instance().fullPathFor(fontFile);
    if (full.empty()) {
        if (reported_.insert(fontFile).second) {
            log("font not found: %s", fontFile.c_str());
        }
        return nullptr;
    }
    const auto key = std::make_tuple(full, pointSize, outline);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        return it->second;
    }
    if (!ensureLibrary()) {
        return nullptr;
    }
    SDL_RWops* rw = FileUtils::openRW(full);
    // The font reads its stream for as long as it lives; closing it closes the stream.
    TTF_Font* font = rw != nullptr ? TTF_OpenFontRW(rw, 1, pointSize) : nullptr;
    if (font == nullptr) {
        if (reported_.insert(fontFile).second) {
            log("font unreadable: %s (%s)", full.c_str(), TTF_GetError());
        }
        return nullptr;
    }
    if (outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    fonts_[key] = font;
    return font;
}

// Pointers handed out by get() dangle after this, so callers must ask again.
void FontCache::clear() {
    for (auto& [key, font] : fonts_) {
        TTF_CloseFont(font);
    }
    fonts_.clear();
    reported_.clear();
}

}  // namespace perch
