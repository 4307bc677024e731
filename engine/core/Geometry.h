/*
 * Small value types for positions, sizes and colors, plus the affine math that moves points
 * between nested coordinate spaces. Transforms are chained with operator*, applied to points and
 * undone with inverse, while transformedBounds turns a transformed rectangle back into an upright
 * one. The types hold plain values and own nothing, and their defaults are neutral: zero geometry,
 * opaque white, identity transform.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace perch {

struct Vec2 {
    float x = 0;
    float y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Size {
    float width = 0;
    float height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr float minX() const { return origin.x; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxY() const { return origin.y + size.height; }
    // Edges count as inside on all four sides, so a point on the border shared by two touching
    // rectangles is in both, and a zero-size rectangle still contains its origin.
    constexpr bool contains(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B gray() { return {166, 166, 166}; }
};

struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine identity() { return {}; }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ inner: apply inner first, then this.
    constexpr Affine operator*(const Affine& m) const {
        // Values follow the field order a, b, c, d, tx, ty. Operand order matters: a move by 10
        // times a scale of 2 sends x = 1 to 12, the reverse sends it to 22.
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    Affine inverse() const {
        float det = a * d - b * c;
        // A zero scale on either axis flattens the plane and leaves nothing to invert; the
        // identity is returned instead of dividing by zero.
        if (det == 0) {
            return identity();
        }
        float inv = 1.0f / det;
        return {
            d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }
};

// The axis-aligned box around a rectangle carried through a transform: a node's bounding box in
// its parent, and what a rotated node clips to (clips are axis-aligned).
inline Rect transformedBounds(const Affine& transform, const Rect& rect) {
    const Vec2 corners[4] = {
        transform.apply({rect.minX(), rect.minY()}),
        transform.apply({rect.maxX(), rect.minY()}),
        transform.apply({rect.maxX(), rect.maxY()}),
        transform.apply({rect.minX(), rect.maxY()}),
    };
    // Seeded from a real corner, since starting at zero would stretch a distant box to the origin.
    // A quarter turn (a = 0, b = 1, c = -1, d = 0) carries a 4 by 2 rectangle at the origin to x
    // -2..0, y 0..4.
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace perch
