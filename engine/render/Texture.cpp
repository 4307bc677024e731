#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace perch {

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

bool Texture::isOpaque() const {
    if (opaqueKnown_ && opaqueVersion_ == version) {
        return opaque_;
    }
    opaqueKnown_ = true;
    opaqueVersion_ = version;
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
    static TextureCache cache;
    return cache;
}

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
    SDL_Surface* loaded = IMG_Load(full.c_str());
    if (loaded == nullptr) {
        if (!reportedMissing_[path]) {
            reportedMissing_[path] = true;
            log("texture unreadable: %s (%s)", full.c_str(), IMG_GetError());
        }
        return nullptr;
    }
    auto tex = fromSurface(full, loaded);
    if (tex) {
        textures_[full] = tex;
    }
    return tex;
}

void TextureCache::clear() {
    textures_.clear();
    reportedMissing_.clear();
}

void TextureCache::releaseNative() {
    for (auto& [key, tex] : textures_) {
        tex->native.reset();
    }
}

}  // namespace perch
