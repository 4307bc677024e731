#include "engine/render/SdlRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace perch {

namespace {

// Large enough for a busy frame in a few calls, small enough to keep the buffers modest.
constexpr size_t kMaxBatchVertices = 1 << 16;

std::atomic<uint64_t> nextRendererId{1};

// True when the four corners form an axis-aligned rectangle with corners 0 and 2 opposite (and
// so 1 and 3), as two triangles (0,1,2)(0,2,3) cover it; gives its extent.
bool axisAlignedQuad(const SDL_Vertex* v, float& x0, float& y0, float& x1, float& y1) {
    const SDL_FPoint& a = v[0].position;
    const SDL_FPoint& b = v[1].position;
    const SDL_FPoint& c = v[2].position;
    const SDL_FPoint& d = v[3].position;
    // Corner 1 shares x with corner 0 and y with corner 2, corner 3 the other way round, or
    // the reverse; a turned quad fails at the first comparison.
    const bool alongY = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
    const bool alongX = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
    if (!(alongY || alongX) || a.x == c.x || a.y == c.y) {
        return false;
    }
    x0 = std::min(a.x, c.x);
    x1 = std::max(a.x, c.x);
    y0 = std::min(a.y, c.y);
    y1 = std::max(a.y, c.y);
    return true;
}

// SDL's software renderer copies an axis-aligned quad as a rectangle whose position and size it
// truncates apart, so edges drift by up to a pixel and neighbours overlap or part. Rounded
// corners fill exactly the pixels whose centres lie inside, as triangles do on a GPU.
// True when the quad is axis-aligned (and so snapped).
bool snapQuad(SDL_Vertex* v) {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    if (!axisAlignedQuad(v, x0, y0, x1, y1) || !(x1 - x0 < 1e7f) || !(y1 - y0 < 1e7f)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        v[i].position.x = roundHalfAway(v[i].position.x);
        v[i].position.y = roundHalfAway(v[i].position.y);
    }
    return true;
}

// A mirrored quad (its image runs against the screen's axes) starts from its second corner
// instead, so its triangles share the other diagonal: SDL's software renderer then draws it
// with its triangle rasteriser. Its rectangle copy of a flipped image reads past the texture
// when the quad reaches beyond the output.
// True when it was mirrored (and so turned off the copy path).
bool keepMirroredOffTheCopyPath(SDL_Vertex* v) {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    if (!axisAlignedQuad(v, x0, y0, x1, y1)) {
        return false;
    }
    const auto sameWay = [](float a0, float a1, float b0, float b1) {
        return (a1 - a0 > 0) == (b1 - b0 > 0);
    };
    const bool upright =
        sameWay(v[0].position.x, v[2].position.x, v[0].tex_coord.x, v[2].tex_coord.x) &&
        sameWay(v[0].position.y, v[2].position.y, v[0].tex_coord.y, v[2].tex_coord.y);
    if (upright) {
        return false;
    }
    const SDL_Vertex first = v[0];
    v[0] = v[1];
    v[1] = v[2];
    v[2] = v[3];
    v[3] = first;
    return true;
}

bool isQuadList(const int* indices, int vertexCount, int indexCount) {
    if (vertexCount % 4 != 0 || indexCount != vertexCount / 4 * 6) {
        return false;
    }
    for (int q = 0; q < vertexCount / 4; ++q) {
        const int* i = indices + q * 6;
        const int b = q * 4;
        if (i[0] != b || i[1] != b + 1 || i[2] != b + 2 || i[3] != b || i[4] != b + 2 ||
            i[5] != b + 3) {
            return false;
        }
    }
    return true;
}

// SDL's software triangle filler multiplies its third corner's texel position by the
// triangle's doubled area in quarter pixels, in 32 bits: past that it reads far outside the
// texture. Triangles below it are left exactly as they are (their pixels unchanged); the margin
// allows for SDL rounding corners to half pixels.
constexpr double kTexelAreaLimit = 0.98 * 2147483648.0;

double texelAreaProduct(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float tw,
                        float th) {
    const double cross =
        std::abs(static_cast<double>(b.position.x - a.position.x) * (c.position.y - a.position.y) -
                 static_cast<double>(b.position.y - a.position.y) * (c.position.x - a.position.x));
    const double texel = std::max(std::abs(c.tex_coord.x * tw), std::abs(c.tex_coord.y * th));
    return cross * 4 * texel;
}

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
    SDL_RendererInfo info;
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Until the first frame says otherwise, one point is one pixel.
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    setMapping(viewportFor({static_cast<float>(w), static_cast<float>(h)}));
}

SdlRenderer::~SdlRenderer() {
    // SDL frees its textures with its renderer; ours must not outlive it as dangling handles.
    TextureCache::instance().releaseNative();
    destroyTextures();
}

void SdlRenderer::destroyTextures() {
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    batchVertex_ = 0;
    batchIndex_ = 0;
    batchTexture_ = nullptr;
    batchKeep_.reset();
    for (auto& weak : uploaded_) {
        if (auto nt = weak.lock()) {
            if (nt->texture != nullptr) {
                SDL_DestroyTexture(nt->texture);
                nt->texture = nullptr;
            }
            // Not ours any more: the next draw uploads the pixels afresh.
            nt->owner = 0;
        }
    }
    uploaded_.clear();
}

void SdlRenderer::deviceReset() {
    const size_t lost = textureCount();
    destroyTextures();
    log("render device reset: %zu textures dropped, uploaded again as they are drawn", lost);
}

size_t SdlRenderer::textureCount() const {
    return static_cast<size_t>(std::count_if(uploaded_.begin(), uploaded_.end(), [](const auto& w) {
        auto nt = w.lock();
        return nt && nt->texture != nullptr;
    }));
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
    // What a frame cut short held back would be cleared away below anyway.
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    batchVertex_ = 0;
    batchIndex_ = 0;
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
    setSdlClip(&area);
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
            closeBatch();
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
    closeBatch();
    Command clip;
    clip.isClip = true;
    clip.clip = pixels;
    clip.clipNone = none;
    commands_.push_back(std::move(clip));
    if (!inFrame_) {
        flush();
    }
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
        // Whatever still holds this texture back must be drawn before it goes.
        flush();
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
    int base = 0;
    SDL_Vertex* out = appendDraw(texture, vertices, vertexCount, indices, indexCount, blend, base);
    if (out == nullptr) {
        return;
    }
    if (base == 0) {
        batchCopies_ = false;
    } else if (batchCopies_) {
        indexCopies(base);
    }
    const size_t ibase = indices_.size();
    indices_.resize(ibase + static_cast<size_t>(indexCount));
    int* iout = indices_.data() + ibase;
    for (int i = 0; i < indexCount; ++i) {
        iout[i] = indices[i] + base;
    }
    if (!software_) {
        return;
    }
    if (!isQuadList(indices, vertexCount, indexCount)) {
        if (texture != nullptr) {
            keepTrianglesInRange(*texture, ibase, static_cast<size_t>(indexCount));
        }
        return;
    }
    // From the last, as a split quad moves the indices after it. Quads SDL copies as rectangles
    // are left as they are.
    const auto first = static_cast<size_t>(out - vertices_.data());  // splits may move them
    for (int q = vertexCount / 4 - 1; q >= 0; --q) {
        if (!fitQuadToSoftware(vertices_.data() + first + static_cast<size_t>(q) * 4) &&
            texture != nullptr) {
            keepTrianglesInRange(*texture, ibase + static_cast<size_t>(q) * 6, 6);
        }
    }
}

void SdlRenderer::drawQuad(const Texture* texture, const DrawState& state, const Rect& local,
                           const Rect& uv, BlendMode blend) {
    // drawTriangles of the same corners, without what a known quad needs no check for.
    if (clipEmpty_) {
        return;
    }
    Vertex v[4];
    quadCorners(state, local, uv, v);
    int base = 0;
    SDL_Vertex* out = appendDraw(texture, v, 4, kQuadIndices, 6, blend, base);
    if (out == nullptr) {
        return;
    }
    bool copied = true;
    bool copy = false;
    if (software_) {
        copied = fitQuadToSoftware(out);
        copy = copied && texture != nullptr && wholeTexels(out, *texture);
    }
    // A batch of nothing but such quads goes to SDL as rectangle copies, which is what its
    // software renderer makes of them anyway, after finding that out again quad by quad.
    if (base == 0) {
        batchCopies_ = copy;
    } else if (batchCopies_ && !copy) {
        indexCopies(base);
    }
    if (batchCopies_) {
        return;
    }
    const size_t ibase = indices_.size();
    indices_.resize(ibase + 6);
    int* iout = indices_.data() + ibase;
    for (int i = 0; i < 6; ++i) {
        iout[i] = kQuadIndices[i] + base;
    }
    if (!copied && texture != nullptr && mayOverflow(out, uv, *texture)) {
        keepTrianglesInRange(*texture, ibase, 6);
    }
}

bool SdlRenderer::mayOverflow(const SDL_Vertex* quad, const Rect& uv, const Texture& texture) {
    // The corners of a drawn quad make a parallelogram: each triangle's doubled area is its
    // area, and no corner lies further into the image than its far end.
    const SDL_FPoint& a = quad[0].position;
    const SDL_FPoint& b = quad[1].position;
    const SDL_FPoint& d = quad[3].position;
    const float area = std::abs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x));
    const float reach = std::max(std::max(std::abs(uv.minX()), std::abs(uv.maxX())),
                                 std::max(std::abs(uv.minY()), std::abs(uv.maxY())));
    const auto texels = static_cast<float>(std::max(texture.width(), texture.height())) * reach;
    // Well inside the limit, to allow for float rounding here.
    return !(area * 4 * texels < static_cast<float>(kTexelAreaLimit) / 2);
}

bool SdlRenderer::wholeTexels(const SDL_Vertex* quad, const Texture& texture) {
    const auto tw = static_cast<float>(texture.width());
    const auto th = static_cast<float>(texture.height());
    for (const SDL_Vertex* v : {quad, quad + 2}) {
        const float u = v->tex_coord.x * tw;
        const float t = v->tex_coord.y * th;
        if (!(u >= 0 && u <= tw && t >= 0 && t <= th) || roundHalfAway(u) != u ||
            roundHalfAway(t) != t) {
            return false;
        }
    }
    return true;
}

void SdlRenderer::indexCopies(int quadVertices) {
    for (int b = 0; b < quadVertices; b += 4) {
        for (int i : kQuadIndices) {
            indices_.push_back(i + b);
        }
    }
    batchCopies_ = false;
}

bool SdlRenderer::fitQuadToSoftware(SDL_Vertex* quad) const {
    const bool aligned = snapQuad(quad);
    if (batchTexture_ != nullptr && aligned) {
        return !keepMirroredOffTheCopyPath(quad);
    }
    return aligned;
}

void SdlRenderer::keepTrianglesInRange(const Texture& texture, size_t firstIndex,
                                       size_t indexCount) {
    const auto tw = static_cast<float>(texture.width());
    const auto th = static_cast<float>(texture.height());
    const SDL_Vertex* v = vertices_.data() + batchVertex_;
    int level = 0;
    for (size_t i = firstIndex; i + 3 <= firstIndex + indexCount; i += 3) {
        int* t = indices_.data() + i;
        double worst = texelAreaProduct(v[t[0]], v[t[1]], v[t[2]], tw, th);
        if (worst < kTexelAreaLimit) {
            continue;
        }
        // Any corner may come last (turning the order keeps the winding): the one nearest the
        // texture's origin, which for a whole image multiplies by nothing.
        for (int turn = 1; turn < 3; ++turn) {
            const int a = t[turn % 3];
            const int b = t[(turn + 1) % 3];
            const int c = t[(turn + 2) % 3];
            const double p = texelAreaProduct(v[a], v[b], v[c], tw, th);
            if (p < worst) {
                worst = p;
                t[0] = a;
                t[1] = b;
                t[2] = c;
            }
        }
        // Part of an atlas far from its origin: each halving of the sides quarters the area.
        while (worst >= kTexelAreaLimit) {
            worst /= 4;
            ++level;
        }
    }
    if (level > 0) {
        splitTriangles(firstIndex, indexCount, level);
    }
}

void SdlRenderer::splitTriangles(size_t firstIndex, size_t indexCount, int level) {
    // Every triangle of the range is split alike, so the corners added on a shared edge are the
    // same for both sides (no cracks): midpoints, each the same sum either way round.
    const auto first = indices_.begin() + static_cast<std::ptrdiff_t>(firstIndex);
    std::vector<int> triangles(first, first + static_cast<std::ptrdiff_t>(indexCount));
    std::vector<int> after(first + static_cast<std::ptrdiff_t>(indexCount), indices_.end());
    for (int l = 0; l < level; ++l) {
        std::vector<int> finer;
        finer.reserve(triangles.size() * 4);
        std::map<std::pair<int, int>, int> made;
        const auto midpoint = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            if (const auto found = made.find(key); found != made.end()) {
                return found->second;
            }
            const SDL_Vertex& p = vertices_[batchVertex_ + static_cast<size_t>(a)];
            const SDL_Vertex& q = vertices_[batchVertex_ + static_cast<size_t>(b)];
            SDL_Vertex m;
            m.position = {(p.position.x + q.position.x) * 0.5f,
                          (p.position.y + q.position.y) * 0.5f};
            m.tex_coord = {(p.tex_coord.x + q.tex_coord.x) * 0.5f,
                           (p.tex_coord.y + q.tex_coord.y) * 0.5f};
            m.color = {static_cast<Uint8>((p.color.r + q.color.r + 1) / 2),
                       static_cast<Uint8>((p.color.g + q.color.g + 1) / 2),
                       static_cast<Uint8>((p.color.b + q.color.b + 1) / 2),
                       static_cast<Uint8>((p.color.a + q.color.a + 1) / 2)};
            vertices_.push_back(m);
            const int at = static_cast<int>(vertices_.size() - 1 - batchVertex_);
            made.emplace(key, at);
            return at;
        };
        for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
            const int a = triangles[i];
            const int b = triangles[i + 1];
            const int c = triangles[i + 2];
            const int ab = midpoint(a, b);
            const int bc = midpoint(b, c);
            const int ca = midpoint(c, a);
            finer.insert(finer.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        triangles = std::move(finer);
    }
    indices_.resize(firstIndex);
    indices_.insert(indices_.end(), triangles.begin(), triangles.end());
    indices_.insert(indices_.end(), after.begin(), after.end());
}

SDL_Vertex* SdlRenderer::appendDraw(const Texture* texture, const Vertex* vertices, int vertexCount,
                                    const int* indices, int indexCount, BlendMode blend,
                                    int& base) {
    SDL_Texture* sdlTexture = nullptr;
    if (texture != nullptr) {
        NativeTexture* nt = nativeFor(*texture);
        if (nt == nullptr) {
            return nullptr;
        }
        sdlTexture = nt->texture;
    }
    if (skipCovered_ && inFrame_ && vertexCount == 4 && indexCount == 6 && clips_.empty() &&
        blend != BlendMode::Additive &&
        (blend == BlendMode::None || (vertices[0].color.a == 255 && vertices[1].color.a == 255 &&
                                      vertices[2].color.a == 255 && vertices[3].color.a == 255))) {
        SDL_Vertex mapped[4];
        for (int i = 0; i < 4; ++i) {
            mapped[i].position.x = vertices[i].position.x * sx_ + ox_;
            mapped[i].position.y = oy_ - vertices[i].position.y * sx_;
            mapped[i].color = {vertices[i].color.r, vertices[i].color.g, vertices[i].color.b,
                               vertices[i].color.a};
        }
        if (software_) {
            snapQuad(mapped);  // as it is drawn
        }
        if (coversFrame(texture, mapped, vertexCount, indices, indexCount, blend)) {
            dropCovered();
        }
    }
    const size_t pending = vertices_.size() - batchVertex_;
    if (pending > 0 && (sdlTexture != batchTexture_ || blend != batchBlend_ ||
                        pending + static_cast<size_t>(vertexCount) > kMaxBatchVertices)) {
        closeBatch();
    }
    if (vertices_.size() == batchVertex_) {
        batchTexture_ = sdlTexture;
        batchBlend_ = blend;
        batchKeep_ = texture != nullptr ? texture->native : nullptr;
    }

    const size_t start = vertices_.size();
    base = static_cast<int>(start - batchVertex_);
    // Without the real mode the fallback blends as plain alpha; scaling again would darken.
    const bool premultiply = blend == BlendMode::PremultipliedAlpha && premultipliedSupported_;
    vertices_.resize(vertices_.size() + static_cast<size_t>(vertexCount));
    SDL_Vertex* out = vertices_.data() + start;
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
    return out;
}

void SdlRenderer::setSdlClip(const SDL_Rect* pixels) {
    // A clip over the whole output is no clip; SDL's software renderer fills faster without.
    const SDL_Rect whole{0, 0, viewport_.outputWidth, viewport_.outputHeight};
    if (pixels != nullptr && SDL_RectEquals(pixels, &whole) == SDL_TRUE) {
        pixels = nullptr;
    }
    SDL_RenderSetClipRect(renderer_, pixels);
}

void SdlRenderer::closeBatch() {
    if (vertices_.size() == batchVertex_) {
        return;
    }
    Command c;
    c.texture = batchTexture_;
    c.keep = std::move(batchKeep_);
    c.blend = batchBlend_;
    c.firstVertex = batchVertex_;
    c.vertexCount = vertices_.size() - batchVertex_;
    c.firstIndex = batchIndex_;
    c.indexCount = indices_.size() - batchIndex_;
    c.copies = batchCopies_;
    commands_.push_back(std::move(c));
    batchVertex_ = vertices_.size();
    batchIndex_ = indices_.size();
    batchTexture_ = nullptr;
    batchKeep_.reset();
    batchCopies_ = false;
}

bool SdlRenderer::coversFrame(const Texture* texture, const SDL_Vertex* v, int vertexCount,
                              const int* indices, int indexCount, BlendMode blend) const {
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (vertexCount != 4 || indexCount != 6 || !std::equal(indices, indices + 6, kQuad)) {
        return false;
    }
    if (blend == BlendMode::Additive) {
        return false;
    }
    if (blend != BlendMode::None) {
        // Anything see-through lets the layers below show.
        for (int i = 0; i < 4; ++i) {
            if (v[i].color.a != 255) {
                return false;
            }
        }
        if (texture != nullptr && !texture->isOpaque()) {
            return false;
        }
    }
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    if (!axisAlignedQuad(v, x0, y0, x1, y1) || !(x1 - x0 < 1e7f) || !(y1 - y0 < 1e7f)) {
        return false;
    }
    return coversArea(x0, y0, x1, y1, viewport_.area(), software_);
}

bool SdlRenderer::coversArea(float x0, float y0, float x1, float y1, const SDL_Rect& area,
                             bool software) {
    if (software) {
        // The whole pixels of the rectangle copy of a snapped quad, which truncates position
        // and size apart.
        const long copyLeft = static_cast<long>(x0);
        const long copyTop = static_cast<long>(y0);
        const long copyRight = copyLeft + static_cast<long>(x1 - x0);
        const long copyBottom = copyTop + static_cast<long>(y1 - y0);
        return x0 <= static_cast<float>(area.x) && y0 <= static_cast<float>(area.y) &&
               x1 >= static_cast<float>(area.x + area.w) &&
               y1 >= static_cast<float>(area.y + area.h) && copyLeft <= area.x &&
               copyTop <= area.y && copyRight >= area.x + area.w && copyBottom >= area.y + area.h;
    }
    // Every pixel centre strictly inside, as triangles fill: the edges snapped to the nearest
    // pixel edge, a centre on an edge counted out. A background laid out in a design of
    // fractional size lands a hair inside the frame's edges and still covers it.
    const auto cx0 = static_cast<float>(area.x) + 0.5f;
    const auto cy0 = static_cast<float>(area.y) + 0.5f;
    const auto cx1 = static_cast<float>(area.x + area.w) - 0.5f;
    const auto cy1 = static_cast<float>(area.y + area.h) - 0.5f;
    return x0 < cx0 && y0 < cy0 && x1 > cx1 && y1 > cy1;
}

void SdlRenderer::dropCovered() {
    closeBatch();
    bool clipDropped = false;
    for (const Command& c : commands_) {
        if (c.isClip) {
            clipDropped = true;
        } else {
            frame_.coveredTriangles += c.triangles();
            total_.coveredTriangles += c.triangles();
        }
    }
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    batchVertex_ = 0;
    batchIndex_ = 0;
    if (clipDropped) {
        // SDL must still end up clipping as this point of the frame expects.
        Command clip;
        clip.isClip = true;
        clip.clip = appliedClip_;
        clip.clipNone = appliedNone_;
        commands_.push_back(std::move(clip));
    }
}

void SdlRenderer::flush() {
    closeBatch();
    for (const Command& c : commands_) {
        if (c.isClip) {
            setSdlClip(c.clipNone ? nullptr : &c.clip);
            continue;
        }
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        switch (c.blend) {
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
        if (c.texture != nullptr) {
            SDL_SetTextureBlendMode(c.texture, mode);
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        }
        if (c.copies) {
            sendCopies(c);
        } else {
            SDL_RenderGeometry(renderer_, c.texture, vertices_.data() + c.firstVertex,
                               static_cast<int>(c.vertexCount), indices_.data() + c.firstIndex,
                               static_cast<int>(c.indexCount));
        }
        const uint64_t tris = c.triangles();
        ++total_.geometryCalls;
        ++frame_.geometryCalls;
        total_.triangles += tris;
        frame_.triangles += tris;
    }
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    batchVertex_ = 0;
    batchIndex_ = 0;
}

void SdlRenderer::sendCopies(const Command& c) {
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
    const auto ftw = static_cast<float>(tw);
    const auto fth = static_cast<float>(th);
    SDL_Color applied{255, 255, 255, 255};
    for (size_t i = c.firstVertex; i < c.firstVertex + c.vertexCount; i += 4) {
        // Upright and snapped: corner 0 is the top left, corner 2 the bottom right, on whole
        // pixels and whole texels.
        const SDL_Vertex& a = vertices_[i];
        const SDL_Vertex& b = vertices_[i + 2];
        const auto x0 = static_cast<int>(a.position.x);
        const auto y0 = static_cast<int>(a.position.y);
        const SDL_Rect dst{x0, y0, static_cast<int>(b.position.x) - x0,
                           static_cast<int>(b.position.y) - y0};
        const auto u0 = static_cast<int>(a.tex_coord.x * ftw);
        const auto v0 = static_cast<int>(a.tex_coord.y * fth);
        const SDL_Rect src{u0, v0, static_cast<int>(b.tex_coord.x * ftw) - u0,
                           static_cast<int>(b.tex_coord.y * fth) - v0};
        const SDL_Color& k = a.color;
        if (k.r != applied.r || k.g != applied.g || k.b != applied.b) {
            SDL_SetTextureColorMod(c.texture, k.r, k.g, k.b);
        }
        if (k.a != applied.a) {
            SDL_SetTextureAlphaMod(c.texture, k.a);
        }
        applied = k;
        SDL_RenderCopy(renderer_, c.texture, &src, &dst);
    }
    if (applied.r != 255 || applied.g != 255 || applied.b != 255) {
        SDL_SetTextureColorMod(c.texture, 255, 255, 255);
    }
    if (applied.a != 255) {
        SDL_SetTextureAlphaMod(c.texture, 255);
    }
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
