#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/Renderer.h"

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
class SdlRenderer : public Renderer {
public:
    // Counters for tests and benchmarks.
    struct Stats {
        uint64_t geometryCalls = 0;  // SDL_RenderGeometry calls
        uint64_t triangles = 0;
        uint64_t uploads = 0;  // textures copied to SDL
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
    // The pending batch is sent first whenever the clip really changes. A pixel is kept when its
    // centre lies inside the clip; a clip of no area (or wholly outside the view) drops every
    // draw until it is popped. A pop without a push is ignored (one log line).
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    // Clips pushed and not yet popped; frames start at 0 and should end at 0.
    size_t clipDepth() const { return clips_.size(); }
    // Sends the pending batch to SDL now.
    void flush();

    SDL_Renderer* sdl() const { return renderer_; }
    // The mapping of a design size onto the current output size.
    Viewport viewportFor(const Size& designSize) const;
    // What the last beginFrame used.
    const Viewport& frameViewport() const { return viewport_; }
    bool supportsPremultipliedAlpha() const { return premultipliedSupported_; }

    // The output as it stands (after flushing our batch).
    FrameImage readPixels();

    const Stats& totalStats() const { return total_; }
    // Counters of the last completed frame (beginFrame to endFrame).
    const Stats& lastFrameStats() const { return lastFrame_; }
    uint64_t framesDrawn() const { return framesDrawn_; }

private:
    struct NativeTexture;

    NativeTexture* nativeFor(const Texture& texture);
    void setMapping(const Viewport& vp);
    // What every pushed clip is cut to: the design area.
    SDL_Rect baseClip() const;
    // Makes SDL clip to these pixels (none: not at all), flushing only on a real change.
    void applyClip(const SDL_Rect& pixels, bool none);

    SDL_Renderer* renderer_;
    uint64_t id_;
    Viewport viewport_;
    // design -> output: x' = x * sx + ox, y' = oy - y * sx
    float sx_ = 1, ox_ = 0, oy_ = 0;
    SDL_BlendMode premultiplied_ = SDL_BLENDMODE_BLEND;
    bool premultipliedSupported_ = false;
    bool reportedPremultiplied_ = false;
    bool reportedBadIndex_ = false;

    // The pending batch.
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    std::shared_ptr<void> batchKeep_;  // keeps the batch's texture alive until it is sent
    BlendMode batchBlend_ = BlendMode::Alpha;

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
