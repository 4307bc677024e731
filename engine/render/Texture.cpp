/*
 * Turns image files into RGBA textures shared by full path, and keeps rendered text textures in a
 * list ordered by last use and bounded in bytes. A load resolves the path, looks in the cache,
 * reads the file, checks it if it is a PNG, decodes it and converts it to RGBA32. Paths that
 * failed are remembered, so they are logged once and not decoded again until the cache is cleared.
 * Each texture owns its pixels, which stay in memory when its native handle is released.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace perch {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Four bytes are enough here: a PNG whose signature is damaged further on still reaches pngDamage
// and is refused there.
bool isPng(const std::string& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kPngSignature, 4) == 0;
}

// The caller must have checked that four bytes exist at this offset. Bytes 00 00 00 0D give 13.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Why a PNG is damaged, or empty when every chunk up to the end chunk is whole and matches its
// CRC. libpng only warns on a bad CRC in an ancillary chunk and, on a file cut inside one, can
// spin for ever retrying the read, so the file is checked before it is decoded.
std::string pngDamage(const std::string& bytes) {
    if (bytes.size() < sizeof kPngSignature ||
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
        return bytes.size() < sizeof kPngSignature ? "cut short in its signature" : "bad signature";
    }
    size_t at = sizeof kPngSignature;
    bool first = true;
    while (true) {
        // The offset never passes the end of the file, so the subtraction cannot wrap. Eight bytes
        // hold a chunk's length and type.
        if (bytes.size() - at < 8) {
            return "cut short before its end chunk";
        }
        const uint32_t length = bigEndian32(bytes, at);
        std::string type = bytes.substr(at + 4, 4);
        // Keeps the reason printable in the log; the CRC below still runs over the raw bytes.
        for (char& c : type) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                c = '?';
            }
        }
        if (first && type != "IHDR") {
            return "first chunk is " + type + ", not IHDR";
        }
        first = false;
        // PNG caps chunk lengths at 2^31 - 1; the data and its 4-byte CRC must fit in the file.
        if (length > 0x7fffffffu || bytes.size() - at - 8 < uint64_t{length} + 4) {
            return type + " chunk cut short";
        }
        // The CRC covers type and data but not the length field. For a 13-byte chunk it runs over
        // 17 bytes from offset 4, is stored at offset 21, and the next chunk starts at 25.
        const auto* data = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length) + 4);
        if (crc != bigEndian32(bytes, at + 8 + length)) {
            return type + " chunk fails its CRC";
        }
        at += 12 + size_t{length};
        if (type == "IEND") {
            return {};
        }
    }
}

}  // namespace

// Takes ownership of the surface, which the destructor frees. A null surface gives a texture of
// size 0 by 0.
Texture::Texture(std::string key, SDL_Surface* rgbaSurface)
    : key_(std::move(key)),
      surface_(rgbaSurface),
      width_(rgbaSurface != nullptr ? rgbaSurface->w : 0),
      height_(rgbaSurface != nullptr ? rgbaSurface->h : 0) {}

Texture::~Texture() {
    native.reset();
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

// The answer is cached per version, so code that changes the pixels must also change the version
// to get a new scan. False also covers pixels that could not be examined.
bool Texture::isOpaque() const {
    if (opaqueKnown_ && opaqueVersion_ == version) {
        return opaque_;
    }
    opaqueKnown_ = true;
    opaqueVersion_ = version;
    // Stored before the checks, so an early return leaves false cached for this version.
    opaque_ = false;
    if (surface_ == nullptr || surface_->format->format != SDL_PIXELFORMAT_RGBA32 || width_ <= 0 ||
        height_ <= 0) {
        return false;
    }
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
        return false;
    }
    bool all = true;
    for (int y = 0; y < height_ && all; ++y) {
        // Rows are stepped by pitch because a surface may pad them beyond width * 4 bytes.
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        for (int x = 0; x < width_; ++x) {
            if (row[x * 4 + 3] != 255) {  // RGBA32 keeps alpha in the fourth byte
                all = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
    opaque_ = all;
    return opaque_;
}

TextureCache& TextureCache::instance() {
    // Never destroyed: a renderer torn down by another static at exit still releases its
    // handles here, and exit order of statics is not ours to rely on.
    static TextureCache* cache = new TextureCache();
    return *cache;
}

// Owns the surface from the call on, whatever the result: it is either kept by the texture or
// freed after conversion, even a failed one.
std::shared_ptr<Texture> TextureCache::fromSurface(const std::string& key, SDL_Surface* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (rgba == nullptr) {
            return nullptr;
        }
    }
    return std::make_shared<Texture>(key, rgba);
}

// Textures are keyed by full path but failures by the path as asked for, so two spellings of one
// file share a texture while each keeps its own failure mark.
std::shared_ptr<Texture> TextureCache::get(const std::string& path) {
    const std::string full = FileUtils::instance().fullPathFor(path);
    if (full.empty()) {
        if (!reportedMissing_[path]) {
            reportedMissing_[path] = true;
            log("texture not found: %s", path.c_str());
        }
        return nullptr;
    }
    if (auto it = textures_.find(full); it != textures_.end()) {
        return it->second;
    }
    if (reportedMissing_[path]) {
        return nullptr;  // refused before; said so once
    }
    bool ok = false;
    const std::string bytes = FileUtils::readFile(full, &ok);
    // SDL takes the buffer size as an int, hence the upper limit.
    if (!ok || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        reportedMissing_[path] = true;
        log("texture unreadable: %s", full.c_str());
        return nullptr;
    }
    if (isPng(bytes)) {
        if (const std::string why = pngDamage(bytes); !why.empty()) {
            reportedMissing_[path] = true;
            log("texture damaged: %s (%s)", full.c_str(), why.c_str());
            return nullptr;
        }
    }
    // SDL reads straight from this buffer without copying it, so the bytes must live until
    // decoding ends. The 1 makes IMG_Load_RW close the stream, on failure too.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw != nullptr ? IMG_Load_RW(rw, 1) : nullptr;
    if (loaded == nullptr) {
        reportedMissing_[path] = true;
        log("texture unreadable: %s (%s)", full.c_str(), IMG_GetError());
        return nullptr;
    }
    auto tex = fromSurface(full, loaded);
    if (tex) {
        textures_[full] = tex;
    }
    return tex;
}

namespace {

size_t pixelBytes(const Texture& t) {
    return static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()) * 4u;
}

}  // namespace

// A hit moves the entry to the front, marking it as most recently used. Splicing keeps list
// iterators valid, so the index needs no update.
std::shared_ptr<Texture> TextureCache::findText(const std::string& key) {
    auto it = textIndex_.find(key);
    if (it == textIndex_.end()) {
        return nullptr;
    }
    texts_.splice(texts_.begin(), texts_, it->second);
    return it->second->second;
}

void TextureCache::keepText(const std::string& key, const std::shared_ptr<Texture>& texture) {
    if (!texture) {
        return;
    }
    const size_t bytes = pixelBytes(*texture);
    // One texture may take at most a quarter of the budget, so it cannot push out most of the
    // others. The caller's pointer works either way.
    if (bytes > kTextBudgetBytes / 4) {
        return;
    }
    // Replacing a key first takes the old entry's bytes off the total, which would otherwise count
    // both.
    if (auto it = textIndex_.find(key); it != textIndex_.end()) {
        textBytes_ -= pixelBytes(*it->second->second);
        texts_.erase(it->second);
        textIndex_.erase(it);
    }
    texts_.emplace_front(key, texture);
    textIndex_[key] = texts_.begin();
    textBytes_ += bytes;
    // Evicts the least recently used first. The new entry at the front is at most a quarter of the
    // budget, so the loop stops before reaching it.
    while (textBytes_ > kTextBudgetBytes && !texts_.empty()) {
        const TextEntry& last = texts_.back();
        textBytes_ -= pixelBytes(*last.second);
        // The index entry goes first because its key is read from the list node that pop_back
        // destroys.
        textIndex_.erase(last.first);
        texts_.pop_back();
    }
}

// Drops textures that nobody but the cache holds, and returns how many went from both stores.
size_t TextureCache::trim() {
    size_t dropped =
        std::erase_if(textures_, [](const auto& e) { return e.second.use_count() == 1; });
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.use_count() == 1) {
            textBytes_ -= pixelBytes(*it->second);
            textIndex_.erase(it->first);
            it = texts_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

// Textures still held elsewhere live on, but the next get loads a separate copy. Failed paths are
// tried, and logged, again.
void TextureCache::clear() {
    textures_.clear();
    reportedMissing_.clear();
    textIndex_.clear();
    texts_.clear();
    textBytes_ = 0;
}

// Reaches only textures still cached here. Their surfaces stay, so they can be uploaded again.
void TextureCache::releaseNative() {
    for (auto& [key, tex] : textures_) {
        tex->native.reset();
    }
    for (auto& [key, tex] : texts_) {
        tex->native.reset();
    }
}

}  // namespace perch
