/*
 * Plain value types for points, colours and 2D affine transforms. Affine::make builds a matrix
 * that scales, then rotates, then moves; the product chains a parent's matrix with a child's, and
 * applyInverse takes a point back to local coordinates.
 */
#pragma once
// Small 2D value types shared by the engine, the widgets and the renderer.
#include <cmath>
#include <cstdint>

namespace talvine::engine {

struct Vec2 {
    float x = 0, y = 0;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
};

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
    // Each cast keeps the low byte: 0x336699 gives r 0x33, g 0x66, b 0x99. Bits above the low 24
    // are dropped.
    static constexpr Color rgb(std::uint32_t hex, std::uint8_t alpha = 255) {
        return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), alpha};
    }
};

// Affine transform in design units (y grows downwards): p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine make(Vec2 position, Vec2 scale, float rotationDegrees) {
        const float rad = rotationDegrees * 3.14159265358979f / 180.0f;
        // With y down, 90 degrees at scale 1 takes (1, 0) to (0, 1), a clockwise turn.
        const float cs = std::cos(rad), sn = std::sin(rad);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }
    Affine operator*(const Affine& o) const { // this after o
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool operator==(const Affine&) const = default;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyInverse(Vec2 p) const {
        const float det = a * d - b * c;
        // A zero scale on either axis leaves no inverse; the far-off point falls outside ordinary
        // boxes.
        if (std::fabs(det) < 1e-12f) return {1e30f, 1e30f};
        const float x = p.x - tx, y = p.y - ty;
        return {(d * x - c * y) / det, (-b * x + a * y) / det};
    }
    float rotationDegrees() const { return std::atan2(b, a) * 180.0f / 3.14159265358979f; }
    // Column lengths, so a mirrored axis loses its sign.
    Vec2 scale() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }
};

} // namespace talvine::engine
