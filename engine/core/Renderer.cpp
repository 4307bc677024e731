#include "engine/core/Renderer.h"

#include <algorithm>
#include <cmath>

namespace perch {

void Renderer::quadCorners(const DrawState& state, const Rect& local, const Rect& uv,
                           Vertex out[4]) {
    const auto alpha =
        static_cast<uint8_t>(static_cast<long>(roundHalfAway(state.opacity * 255.0f)));
    const Color4B c{state.color.r, state.color.g, state.color.b, alpha};
    const Affine& m = state.transform;
    // Texture v runs downwards, design y upwards. Top-left first, so the two triangles share
    // the top-left to bottom-right diagonal: SDL's software renderer recognises exactly that
    // layout of an axis-aligned quad as a rectangle copy, which is faster and samples the
    // texture truly; its triangle path drifts and, on large quads, tears.
    out[0] = {m.apply({local.minX(), local.maxY()}), c, {uv.minX(), uv.minY()}};
    out[1] = {m.apply({local.maxX(), local.maxY()}), c, {uv.maxX(), uv.minY()}};
    out[2] = {m.apply({local.maxX(), local.minY()}), c, {uv.maxX(), uv.maxY()}};
    out[3] = {m.apply({local.minX(), local.minY()}), c, {uv.minX(), uv.maxY()}};
}

void Renderer::drawQuad(const Texture* texture, const DrawState& state, const Rect& local,
                        const Rect& uv, BlendMode blend) {
    Vertex v[4];
    quadCorners(state, local, uv, v);
    drawTriangles(texture, v, 4, kQuadIndices, 6, blend);
}

}  // namespace perch
