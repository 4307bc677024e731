#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace perch {

class Texture;

enum class BlendMode { Alpha, Additive, PremultipliedAlpha, None };

// std::round's rounding (halves away from zero), inline: the library call costs more than the
// rest of snapping a quad.
inline float roundHalfAway(float x) {
    if (!(x < 8388608.0f && x > -8388608.0f)) {
        return x;  // whole already, or not a number
    }
    const auto whole = static_cast<float>(static_cast<int>(x));
    const float part = x - whole;  // exact
    return part >= 0.5f ? whole + 1 : (part <= -0.5f ? whole - 1 : whole);
}

struct Vertex {
    Vec2 position;  // design space
    Color4B color;
    Vec2 uv;  // 0..1
};

// What nodes draw through. The SDL renderer implements it; tests may count calls.
class Renderer {
public:
    virtual ~Renderer() = default;
    // A frame laid out in `designSize` points begins.
    virtual void beginFrame(const Size& designSize) = 0;
    virtual void endFrame() = 0;
    // Triangles in design space; texture null = flat colour.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount, BlendMode blend) = 0;

    // Restricts drawing to an axis-aligned rectangle in design space, intersected with the clip
    // already in force, until the matching popClip. Pushes and pops must pair up within a frame.
    // Renderers that cannot clip (counting fakes) may ignore both.
    virtual void pushClip(const Rect& /*designRect*/) {}
    virtual void popClip() {}
    // The device's textures are gone (or must go); they are made again as they are drawn.
    virtual void deviceReset() {}
    // Textures the device holds now.
    virtual size_t textureCount() const { return 0; }

    // A rectangle in node space (uv in texture fractions), transformed, tinted and faded by state.
    // The same as drawTriangles of quadCorners with kQuadIndices; a renderer may take a shorter
    // way for the commonest draw there is.
    virtual void drawQuad(const Texture* texture, const DrawState& state, const Rect& local,
                          const Rect& uv, BlendMode blend = BlendMode::Alpha);

    // The two triangles of a quad's four corners.
    static constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
    // The corners drawQuad draws, in design space.
    static void quadCorners(const DrawState& state, const Rect& local, const Rect& uv,
                            Vertex out[4]);
};

}  // namespace perch
