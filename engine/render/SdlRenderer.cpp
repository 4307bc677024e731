#include "engine/render/SdlRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

namespace perch {

namespace {

// Large enough for a busy frame in a few calls, small enough to keep the buffers modest.
constexpr size_t kMaxBatchVertices = 1 << 16;

std::atomic<uint64_t> nextRendererId{1};

}  // namespace

// --- Viewport --------------------------------------------------------------------------------

Viewport Viewport::fit(const Size& design, int outputWidth, int outputHeight) {
    Viewport vp;
    vp.design = design;
    vp.outputWidth = outputWidth;
    vp.outputHeight = outputHeight;
    if (design.width <= 0 || design.height <= 0 || outputWidth <= 0 || outputHeight <= 0) {
        vp.scale = 0;  // nothing to show; outputToDesign gives the origin
        return vp;
    }
    vp.scale = std::min(static_cast<float>(outputWidth) / design.width,
                        static_cast<float>(outputHeight) / design.height);
    vp.offsetX = (static_cast<float>(outputWidth) - design.width * vp.scale) * 0.5f;
    vp.offsetY = (static_cast<float>(outputHeight) - design.height * vp.scale) * 0.5f;
    return vp;
}

Vec2 Viewport::designToOutput(Vec2 p) const {
    return {offsetX + p.x * scale, offsetY + (design.height - p.y) * scale};
}

Vec2 Viewport::outputToDesign(Vec2 p) const {
    if (scale <= 0) {
        return {};
    }
    return {(p.x - offsetX) / scale, design.height - (p.y - offsetY) / scale};
}

SDL_Rect Viewport::area() const {
    const int x0 = static_cast<int>(std::lround(offsetX));
    const int y0 = static_cast<int>(std::lround(offsetY));
    const int x1 = static_cast<int>(std::lround(offsetX + design.width * scale));
    const int y1 = static_cast<int>(std::lround(offsetY + design.height * scale));
    return {x0, y0, x1 - x0, y1 - y0};
}

Color4B FrameImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {0, 0, 0, 0};
    }
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

// --- native textures -------------------------------------------------------------------------

// Our copy of a Texture inside one SDL renderer. Held by Texture::native.
struct SdlRenderer::NativeTexture {
    SDL_Texture* texture = nullptr;
    uint64_t owner = 0;
    unsigned version = 0;
    bool failed = false;  // upload failed for this version; not retried every frame

    NativeTexture() = default;
    NativeTexture(const NativeTexture&) = delete;
    NativeTexture& operator=(const NativeTexture&) = delete;
    ~NativeTexture() {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer), id_(nextRendererId++) {
    vertices_.reserve(4096);
    indices_.reserve(6144);
    premultiplied_ = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // The software renderer knows only SDL's fixed modes.
    premultipliedSupported_ = SDL_SetRenderDrawBlendMode(renderer_, premultiplied_) == 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Until the first frame says otherwise, one point is one pixel.
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    setMapping(viewportFor({static_cast<float>(w), static_cast<float>(h)}));
}

SdlRenderer::~SdlRenderer() {
    vertices_.clear();
    indices_.clear();
    batchKeep_.reset();
    // SDL frees its textures with its renderer; ours must not outlive it as dangling handles.
    TextureCache::instance().releaseNative();
    for (auto& weak : uploaded_) {
        if (auto nt = weak.lock()) {
            if (nt->texture != nullptr) {
                SDL_DestroyTexture(nt->texture);
                nt->texture = nullptr;
            }
            nt->owner = 0;
        }
    }
}

Viewport SdlRenderer::viewportFor(const Size& designSize) const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Viewport::fit(designSize, w, h);
}

void SdlRenderer::setMapping(const Viewport& vp) {
    viewport_ = vp;
    sx_ = vp.scale;
    ox_ = vp.offsetX;
    oy_ = vp.offsetY + vp.design.height * vp.scale;
}

void SdlRenderer::beginFrame(const Size& designSize) {
    vertices_.clear();
    indices_.clear();
    batchKeep_.reset();
    batchTexture_ = nullptr;
    frame_ = {};
    // A frame cut short may have left clips behind; they must not shape this one.
    clips_.clear();
    clipEmpty_ = false;
    inFrame_ = true;
    setMapping(viewportFor(designSize));
    // Clear ignores the clip rectangle, so this blackens the letterbox too.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect area = viewport_.area();
    SDL_RenderSetClipRect(renderer_, &area);
    appliedClip_ = area;
    appliedNone_ = false;
}

void SdlRenderer::endFrame() {
    flush();
    if (!clips_.empty()) {
        if (!reportedClipImbalance_) {
            reportedClipImbalance_ = true;
            log("renderer: %zu clip(s) still pushed at the end of a frame", clips_.size());
        }
        clips_.clear();
    }
    clipEmpty_ = false;
    inFrame_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    appliedNone_ = true;
    lastFrame_ = frame_;
    ++framesDrawn_;
}

// --- clipping --------------------------------------------------------------------------------

SDL_Rect SdlRenderer::baseClip() const {
    return viewport_.area();
}

void SdlRenderer::pushClip(const Rect& designRect) {
    const SDL_Rect below = clips_.empty() ? baseClip() : clips_.back();
    SDL_Rect px{below.x, below.y, 0, 0};
    // Output y runs down, so the design rectangle's top is its smaller output y.
    float x0 = designRect.minX() * sx_ + ox_;
    float x1 = designRect.maxX() * sx_ + ox_;
    float y0 = oy_ - designRect.maxY() * sx_;
    float y1 = oy_ - designRect.minY() * sx_;
    const bool finite =
        std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
    if (finite && below.w > 0 && below.h > 0) {
        // Clamped before rounding, so a rectangle far off screen cannot overflow an int.
        const auto clampTo = [](float v, int lo, int hi) {
            return std::clamp(v, static_cast<float>(lo), static_cast<float>(hi));
        };
        x0 = clampTo(x0, below.x, below.x + below.w);
        x1 = clampTo(x1, below.x, below.x + below.w);
        y0 = clampTo(y0, below.y, below.y + below.h);
        y1 = clampTo(y1, below.y, below.y + below.h);
        // Rounding the edges keeps exactly the pixels whose centres lie inside.
        const int ix0 = static_cast<int>(std::lround(x0));
        const int ix1 = static_cast<int>(std::lround(x1));
        const int iy0 = static_cast<int>(std::lround(y0));
        const int iy1 = static_cast<int>(std::lround(y1));
        px = {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
    }
    clips_.push_back(px);
    applyClip(px, false);
}

void SdlRenderer::popClip() {
    if (clips_.empty()) {
        if (!reportedClipImbalance_) {
            reportedClipImbalance_ = true;
            log("renderer: popClip without a matching pushClip, ignored");
        }
        return;
    }
    clips_.pop_back();
    if (!clips_.empty()) {
        applyClip(clips_.back(), false);
    } else {
        applyClip(baseClip(), !inFrame_);
    }
}

void SdlRenderer::applyClip(const SDL_Rect& pixels, bool none) {
    if (!none && (pixels.w <= 0 || pixels.h <= 0)) {
        // Nothing may be drawn: drop draws here rather than rely on how SDL treats an empty
        // clip rectangle. SDL's own clip is left as it is; nothing reaches it.
        if (!clipEmpty_) {
            flush();
            clipEmpty_ = true;
        }
        return;
    }
    const bool same =
        none ? appliedNone_ : (!appliedNone_ && SDL_RectEquals(&pixels, &appliedClip_) == SDL_TRUE);
    if (same && !clipEmpty_) {
        return;  // the same pixels: the batch carries on
    }
    clipEmpty_ = false;
    if (same) {
        return;  // nothing was batched while drawing was off
    }
    // SDL applies a clip change to what is queued after it, so the batch goes first.
    flush();
    SDL_RenderSetClipRect(renderer_, none ? nullptr : &pixels);
    appliedNone_ = none;
    if (!none) {
        appliedClip_ = pixels;
    }
}

SdlRenderer::NativeTexture* SdlRenderer::nativeFor(const Texture& texture) {
    auto* nt = static_cast<NativeTexture*>(texture.native.get());
    if (nt != nullptr && nt->owner == id_ && nt->version == texture.version) {
        return nt->failed ? nullptr : nt;
    }
    if (texture.surface() == nullptr || texture.width() <= 0 || texture.height() <= 0) {
        return nullptr;
    }
    // Drawing only reads textures; the handle is a cache that belongs with the pixels.
    auto& slot = const_cast<Texture&>(texture).native;
    if (nt == nullptr || nt->owner != id_) {
        auto fresh = std::make_shared<NativeTexture>();
        fresh->owner = id_;
        if (uploaded_.size() >= pruneAt_) {
            std::erase_if(uploaded_,
                          [](const std::weak_ptr<NativeTexture>& w) { return w.expired(); });
            pruneAt_ = std::max<size_t>(64, uploaded_.size() * 2);
        }
        uploaded_.push_back(fresh);
        slot = fresh;
        nt = fresh.get();
    }
    if (nt->texture != nullptr) {
        // A texture still in the pending batch must be drawn before it goes.
        if (nt->texture == batchTexture_) {
            flush();
        }
        SDL_DestroyTexture(nt->texture);
        nt->texture = nullptr;
    }
    nt->version = texture.version;
    nt->texture = SDL_CreateTextureFromSurface(renderer_, texture.surface());
    nt->failed = nt->texture == nullptr;
    if (nt->failed) {
        log("texture upload failed: %s (%s)", texture.key().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(nt->texture, SDL_ScaleModeLinear);
    ++total_.uploads;
    ++frame_.uploads;
    return nt;
}

void SdlRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                const int* indices, int indexCount, BlendMode blend) {
    if (clipEmpty_ || vertices == nullptr || indices == nullptr || vertexCount <= 0 ||
        indexCount <= 0) {
        return;
    }
    SDL_Texture* sdlTexture = nullptr;
    if (texture != nullptr) {
        NativeTexture* nt = nativeFor(*texture);
        if (nt == nullptr) {
            return;
        }
        sdlTexture = nt->texture;
    }
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] < 0 || indices[i] >= vertexCount) {
            if (!reportedBadIndex_) {
                reportedBadIndex_ = true;
                log("drawTriangles: index %d out of range (%d vertices), call dropped", indices[i],
                    vertexCount);
            }
            return;
        }
    }
    if (!vertices_.empty() &&
        (sdlTexture != batchTexture_ || blend != batchBlend_ ||
         vertices_.size() + static_cast<size_t>(vertexCount) > kMaxBatchVertices)) {
        flush();
    }
    if (vertices_.empty()) {
        batchTexture_ = sdlTexture;
        batchBlend_ = blend;
        batchKeep_ = texture != nullptr ? texture->native : nullptr;
    }

    const int base = static_cast<int>(vertices_.size());
    // Without the real mode the fallback blends as plain alpha; scaling again would darken.
    const bool premultiply = blend == BlendMode::PremultipliedAlpha && premultipliedSupported_;
    vertices_.resize(vertices_.size() + static_cast<size_t>(vertexCount));
    SDL_Vertex* out = vertices_.data() + base;
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        out[i].position.x = v.position.x * sx_ + ox_;
        out[i].position.y = oy_ - v.position.y * sx_;
        if (premultiply) {
            // Premultiplied pixels fade by scaling colour with alpha as well.
            const unsigned a = v.color.a;
            out[i].color = {static_cast<Uint8>(v.color.r * a / 255),
                            static_cast<Uint8>(v.color.g * a / 255),
                            static_cast<Uint8>(v.color.b * a / 255), v.color.a};
        } else {
            out[i].color = {v.color.r, v.color.g, v.color.b, v.color.a};
        }
        out[i].tex_coord.x = v.uv.x;
        out[i].tex_coord.y = v.uv.y;
    }
    const size_t ibase = indices_.size();
    indices_.resize(ibase + static_cast<size_t>(indexCount));
    int* iout = indices_.data() + ibase;
    for (int i = 0; i < indexCount; ++i) {
        iout[i] = indices[i] + base;
    }
}

void SdlRenderer::flush() {
    if (vertices_.empty()) {
        return;
    }
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    switch (batchBlend_) {
        case BlendMode::Alpha:
            mode = SDL_BLENDMODE_BLEND;
            break;
        case BlendMode::Additive:
            mode = SDL_BLENDMODE_ADD;
            break;
        case BlendMode::None:
            mode = SDL_BLENDMODE_NONE;
            break;
        case BlendMode::PremultipliedAlpha:
            if (premultipliedSupported_) {
                mode = premultiplied_;
            } else if (!reportedPremultiplied_) {
                reportedPremultiplied_ = true;
                log("renderer has no premultiplied blending; using plain alpha blending");
            }
            break;
    }
    // SDL records the blend mode with each queued draw, so setting it per batch is enough.
    if (batchTexture_ != nullptr) {
        SDL_SetTextureBlendMode(batchTexture_, mode);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    }
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(),
                       static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    const uint64_t tris = indices_.size() / 3;
    ++total_.geometryCalls;
    ++frame_.geometryCalls;
    total_.triangles += tris;
    frame_.triangles += tris;
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    batchKeep_.reset();
}

FrameImage SdlRenderer::readPixels() {
    flush();
    FrameImage img;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        return img;
    }
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Read the whole output, not the clip rectangle of a frame still open.
    SDL_Rect clip;
    const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const int rc =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(), w * 4);
    if (clipped) {
        SDL_RenderSetClipRect(renderer_, &clip);
    }
    if (rc != 0) {
        log("reading the frame failed: %s", SDL_GetError());
        return {};
    }
    return img;
}

}  // namespace perch
