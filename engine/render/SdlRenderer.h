#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Renderer.h"

namespace perch {

// Where the design area lands on the output: one uniform scale, centred, the rest letterboxed.
struct Viewport {
    Size design;
    int outputWidth = 0;
    int outputHeight = 0;
    float scale = 1;
    float offsetX = 0;  // output pixels from the left
    float offsetY = 0;  // output pixels from the top

    static Viewport fit(const Size& design, int outputWidth, int outputHeight);
    // Design points (y up) <-> output pixels (y down).
    Vec2 designToOutput(Vec2 p) const;
    Vec2 outputToDesign(Vec2 p) const;
    // The design area in output pixels.
    SDL_Rect area() const;
};

// A frame read back from the output, RGBA, rows from the top.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<Color4B> pixels;
    bool empty() const { return pixels.empty(); }
    // Output pixel coordinates (y down); outside the image gives transparent black.
    Color4B at(int x, int y) const;
};

// Draws through an SDL_Renderer: textures are uploaded on first use, consecutive triangles
// that share texture, blend mode and clip go to SDL in one SDL_RenderGeometry call. Clips become
// SDL clip rectangles in output pixels, always inside the design area.
//
// A frame is held back until it ends (or its pixels are read), so that an opaque quad covering
// the whole design area can drop what was drawn under it: screens lay full-screen backgrounds
// over full-screen colour layers, and the software renderer pays for every pixel it fills.
class SdlRenderer : public Renderer {
public:
    // Counters for tests and benchmarks.
    struct Stats {
        uint64_t geometryCalls = 0;  // batches sent: SDL_RenderGeometry calls, runs of copies
        uint64_t triangles = 0;
        uint64_t uploads = 0;           // textures copied to SDL
        uint64_t coveredTriangles = 0;  // dropped under an opaque full-screen quad
    };

    // The SDL renderer is not owned and must outlive this object.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the whole output to black and maps the stage's design area onto it.
    void beginFrame(const Size& designSize) override;
    // Sends what is still batched.
    void endFrame() override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount, BlendMode blend) override;
    void drawQuad(const Texture* texture, const DrawState& state, const Rect& local, const Rect& uv,
                  BlendMode blend = BlendMode::Alpha) override;
    // The pending batch is sent first whenever the clip really changes. A pixel is kept when its
    // centre lies inside the clip; a clip of no area (or wholly outside the view) drops every
    // draw until it is popped. A pop without a push is ignored (one log line).
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    // Clips pushed and not yet popped; frames start at 0 and should end at 0.
    size_t clipDepth() const { return clips_.size(); }
    // Sends everything drawn so far to SDL now (nothing drawn before this can be dropped any
    // more).
    void flush();
    // Whether an opaque full-screen quad drops what lies under it (on by default; the picture
    // is the same either way).
    void setSkipCovered(bool on) { skipCovered_ = on; }

    SDL_Renderer* sdl() const { return renderer_; }
    // The mapping of a design size onto the current output size.
    Viewport viewportFor(const Size& designSize) const;
    // What the last beginFrame used.
    const Viewport& frameViewport() const { return viewport_; }
    bool supportsPremultipliedAlpha() const { return premultipliedSupported_; }
    // Whether an opaque axis-aligned quad from (x0, y0) to (x1, y1) in output pixels fills
    // every pixel of the area: on SDL's software renderer as snapped and copied there, on
    // others every pixel centre inside.
    static bool coversArea(float x0, float y0, float x1, float y1, const SDL_Rect& area,
                           bool software);
    bool isSoftware() const { return software_; }

    // The render device lost its textures (a phone's GL context going away): every one is
    // destroyed, and drawn again from the pixels each keeps in memory, rendered text too.
    void deviceReset() override;
    // Textures uploaded to SDL and alive now.
    size_t textureCount() const override;

    // The output as it stands (after flushing our batch).
    FrameImage readPixels();

    const Stats& totalStats() const { return total_; }
    // Counters of the last completed frame (beginFrame to endFrame).
    const Stats& lastFrameStats() const { return lastFrame_; }
    uint64_t framesDrawn() const { return framesDrawn_; }

private:
    struct NativeTexture;

    NativeTexture* nativeFor(const Texture& texture);
    // Drops what the frame holds back and every texture made so far.
    void destroyTextures();
    void setMapping(const Viewport& vp);
    // What every pushed clip is cut to: the design area.
    SDL_Rect baseClip() const;
    // Makes SDL clip to these pixels (none: not at all), flushing only on a real change.
    void applyClip(const SDL_Rect& pixels, bool none);
    // Sets SDL's clip rectangle (null: none).
    void setSdlClip(const SDL_Rect* pixels);
    // Ends the pending batch as one held-back command.
    void closeBatch();
    // What both draw paths share: the texture's handle, dropping what an opaque full-screen
    // quad covers, the batch the draw joins and its vertices mapped to output pixels (their
    // indices count from `base`). Null when the draw is dropped; else the first new vertex.
    SDL_Vertex* appendDraw(const Texture* texture, const Vertex* vertices, int vertexCount,
                           const int* indices, int indexCount, BlendMode blend, int& base);
    // For SDL's software renderer: an axis-aligned quad snapped to whole pixels, a mirrored
    // textured one kept off its rectangle copy. True when SDL copies it as a rectangle.
    bool fitQuadToSoftware(SDL_Vertex* quad) const;
    // For SDL's software renderer: these triangles of the pending batch reordered (or split)
    // so that its triangle filler never overflows on a large one.
    void keepTrianglesInRange(const Texture& texture, size_t firstIndex, size_t indexCount);
    // Each of these triangles in 4^level, their new corners added to the pending batch.
    void splitTriangles(size_t firstIndex, size_t indexCount, int level);
    // Whether a quad of drawQuad's could come near that limit (cheaply; the rest need no look).
    static bool mayOverflow(const SDL_Vertex* quad, const Rect& uv, const Texture& texture);
    // For SDL's software renderer: whether a quad SDL copies as a rectangle lies on whole
    // texels, so our own copy of it takes exactly the pixels SDL's would.
    static bool wholeTexels(const SDL_Vertex* quad, const Texture& texture);
    // The pending batch of copies becomes triangles: indices for its first vertices, in quads.
    void indexCopies(int quadVertices);
    // True when these triangles, as mapped to output pixels, are one opaque quad over the whole
    // design area with no clip narrower than it.
    bool coversFrame(const Texture* texture, const SDL_Vertex* mapped, int vertexCount,
                     const int* indices, int indexCount, BlendMode blend) const;
    // Drops every held-back command and the pending batch.
    void dropCovered();

    SDL_Renderer* renderer_;
    uint64_t id_;
    Viewport viewport_;
    // design -> output: x' = x * sx + ox, y' = oy - y * sx
    float sx_ = 1, ox_ = 0, oy_ = 0;
    SDL_BlendMode premultiplied_ = SDL_BLENDMODE_BLEND;
    bool premultipliedSupported_ = false;
    bool software_ = false;  // SDL's software renderer: axis-aligned quads are snapped to pixels
    bool reportedPremultiplied_ = false;
    bool reportedBadIndex_ = false;

    // What the frame has drawn and not yet sent: batches and clip changes, in order. Vertices
    // and indices of all batches share the two buffers; a batch's indices count from its own
    // first vertex.
    struct Command {
        bool isClip = false;
        SDL_Rect clip{0, 0, 0, 0};  // for a clip change
        bool clipNone = false;
        SDL_Texture* texture = nullptr;  // for a batch
        std::shared_ptr<void> keep;      // keeps the batch's texture alive until it is sent
        BlendMode blend = BlendMode::Alpha;
        size_t firstVertex = 0;
        size_t vertexCount = 0;
        size_t firstIndex = 0;
        size_t indexCount = 0;
        bool copies = false;  // upright quads sent as rectangle copies, with no indices
        size_t triangles() const { return copies ? vertexCount / 2 : indexCount / 3; }
    };
    // A batch of copies, one SDL_RenderCopy a quad with its tint and alpha.
    void sendCopies(const Command& c);
    // Grown by resize and then written in full: zeroing them first would be wasted work.
    template <class T>
    struct Uninitialised : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = Uninitialised<U>;
        };
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<Command> commands_;
    std::vector<SDL_Vertex, Uninitialised<SDL_Vertex>> vertices_;
    std::vector<int, Uninitialised<int>> indices_;
    // The pending batch: from batchVertex_/batchIndex_ to the ends of the buffers.
    size_t batchVertex_ = 0;
    size_t batchIndex_ = 0;
    SDL_Texture* batchTexture_ = nullptr;
    std::shared_ptr<void> batchKeep_;
    BlendMode batchBlend_ = BlendMode::Alpha;
    bool batchCopies_ = false;  // the pending batch is all upright quads on whole texels
    bool skipCovered_ = true;

    // Pushed clips in output pixels, each already intersected with the one below it; an entry
    // with no area stops drawing.
    std::vector<SDL_Rect> clips_;
    SDL_Rect appliedClip_{0, 0, 0, 0};  // what SDL clips to now, unless appliedNone_
    bool appliedNone_ = true;
    bool clipEmpty_ = false;
    bool inFrame_ = false;
    bool reportedClipImbalance_ = false;

    // Every texture this renderer made, so it can free them before SDL's renderer goes.
    std::vector<std::weak_ptr<NativeTexture>> uploaded_;
    size_t pruneAt_ = 64;

    Stats total_;
    Stats frame_;
    Stats lastFrame_;
    uint64_t framesDrawn_ = 0;
};

}  // namespace perch
