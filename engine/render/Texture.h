#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

struct SDL_Surface;

namespace perch {

// A decoded image (RGBA) and, once a renderer has drawn it, that renderer's own copy.
class Texture {
public:
    Texture(std::string key, SDL_Surface* rgbaSurface);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& key() const { return key_; }
    SDL_Surface* surface() const { return surface_; }
    // Every pixel fully opaque (worked out once per version of the pixels).
    bool isOpaque() const;

    // The renderer's handle, released with the texture or when the renderer goes away.
    std::shared_ptr<void> native;
    // Bumped when the pixels change, so a renderer knows to upload them again.
    unsigned version = 0;

private:
    std::string key_;
    SDL_Surface* surface_;
    mutable bool opaque_ = false;
    mutable bool opaqueKnown_ = false;
    mutable unsigned opaqueVersion_ = 0;
    int width_;
    int height_;
};

// Textures by resolved file path, decoded once and shared.
class TextureCache {
public:
    static TextureCache& instance();
    // Null (and one log line per path) when the file is missing or not an image.
    std::shared_ptr<Texture> get(const std::string& path);
    // Takes ownership of the surface (converted to RGBA).
    static std::shared_ptr<Texture> fromSurface(const std::string& key, SDL_Surface* surface);
    // Rendered text by a key naming its text and style: captions such as "+30" come back
    // move after move, and rendering them costs far more than the move itself. The least
    // recently used go first once the kept pixels pass kTextBudgetBytes; a texture bigger
    // than a quarter of that is never kept.
    static constexpr size_t kTextBudgetBytes = 4u << 20;
    std::shared_ptr<Texture> findText(const std::string& key);
    void keepText(const std::string& key, const std::shared_ptr<Texture>& texture);
    size_t textCount() const { return textIndex_.size(); }
    size_t textBytes() const { return textBytes_; }
    // Forgets the images and rendered text nothing else holds (low memory): they are loaded or
    // rendered again when next asked for. How many went.
    size_t trim();
    // Forgets images and rendered text alike.
    void clear();
    // Drops every renderer handle; called by a renderer that is shutting down.
    void releaseNative();

private:
    using TextEntry = std::pair<std::string, std::shared_ptr<Texture>>;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
    std::unordered_map<std::string, bool> reportedMissing_;
    std::list<TextEntry> texts_;  // most recently used first
    std::unordered_map<std::string, std::list<TextEntry>::iterator> textIndex_;
    size_t textBytes_ = 0;
};

}  // namespace perch
