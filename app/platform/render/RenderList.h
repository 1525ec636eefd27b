#pragma once
// What one frame draws: a flat list of commands in drawing order, built from the shown object
// tree. The window and the headless screenshot both execute the same list.
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/resources/Sprite.h"

namespace talvine::render {

struct Slice {
    int left = 0, top = 0, right = 0, bottom = 0; // source pixels kept unstretched (9-slice)
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Slice&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct DrawCommand {
    enum class Kind { Sprite, Rect, Text } kind = Kind::Rect;
    engine::Affine transform; // world transform of the box centre
    engine::Vec2 size;        // the box, in local units
    engine::Color color;      // tint (sprites), fill (rects) or text colour; alpha includes opacity
    resources::Sprite sprite;
    Slice slice;
    float sliceScale = 1; // border pixels drawn at this many design units each
    bool preserveAspect = false;
    // Text.
    std::string text;
    int fontSize = 28;
    int minFontSize = 0; // > 0: shrink until the text fits the box
    bool bold = false;
    bool wrap = true;
    HAlign halign = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool operator==(const DrawCommand&) const = default;
};

struct RenderList {
    std::vector<DrawCommand> commands;
    engine::Color clear = engine::Color::rgb(0x10142a);
    // Equal lists draw the same picture (sprites compare by identity), so an unchanged frame
    // need not be drawn again.
    bool operator==(const RenderList&) const = default;
};

} // namespace talvine::render
