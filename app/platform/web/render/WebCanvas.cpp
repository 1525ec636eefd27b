/*
 * Turns a render list into calls on the page's canvas, one per visible command, in list order
 * between a begin and an end. Centre, on-screen size and rotation are worked out here from each
 * command's transform, so the page receives finished boxes. Sprite pixels cross to the page once
 * and are then named by an id, cached by the sprite's address together with a weak pointer that
 * tells when the entry has outlived its sprite.
 */
#include "platform/web/render/WebCanvas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/engine/Engine.h"

extern "C" {
void talvine_canvas_open();
void talvine_canvas_begin(int r, int g, int b);
void talvine_canvas_end();
void talvine_canvas_rect(float cx, float cy, float w, float h, float degrees, int r, int g, int b, int a);
void talvine_canvas_add_sprite(int id, const std::uint8_t* rgba, int width, int height);
void talvine_canvas_drop_sprite(int id);
void talvine_canvas_sprite(int id, float cx, float cy, float w, float h, float degrees, int r, int g, int b, int a,
                           int sl, int st, int sr, int sb, float bl, float bt, float br, float bb);
void talvine_canvas_text(const char* text, float cx, float cy, float w, float h, float degrees, int size, int minSize,
                         int bold, int wrap, int halign, int valign, int r, int g, int b, int a);
}

namespace talvine::render {

WebCanvas::WebCanvas() {
    talvine_canvas_open();
}

// Gives the page's id for a sprite, uploading it on first use, or 0 when there is nothing to draw.
// The pixels are not compared again after the upload, so a later change to them would not show.
int WebCanvas::spriteId(const resources::Sprite& sprite) {
    auto it = sprites_.find(sprite.get());
    if (it != sprites_.end()) {
        if (!it->second.first.expired()) return it->second.second;
        talvine_canvas_drop_sprite(it->second.second); // a new sprite at a recycled address
        sprites_.erase(it);
    }
    // RGBA takes four bytes a pixel, so 2 by 3 needs exactly 24. A picture still awaited is 0 by 0
    // and is turned away without being cached, which lets it upload once its pixels are filled in.
    if (sprite->width <= 0 || sprite->height <= 0 ||
        sprite->rgba.size() != static_cast<std::size_t>(sprite->width) * static_cast<std::size_t>(sprite->height) * 4)
        return 0;
    const int id = nextSprite_++;
    talvine_canvas_add_sprite(id, sprite->rgba.data(), sprite->width, sprite->height);
    sprites_[sprite.get()] = {sprite, id};
    // Pictures of ended sprites go too, so downloaded adverts do not pile up in the page.
    if (sprites_.size() % 64 == 0)
        std::erase_if(sprites_, [](const auto& entry) {
            // The page's copy is dropped before the entry goes, as the entry holds the only record
            // of its id. The sweep runs when an upload brings the cache to a multiple of 64.
            if (!entry.second.first.expired()) return false;
            talvine_canvas_drop_sprite(entry.second.second);
            return true;
        });
    return id;
}

void WebCanvas::drawSprite(const DrawCommand& c) {
    const int id = spriteId(c.sprite);
    if (!id) return;
    const engine::Vec2 centre = c.transform.apply({0, 0});
    const engine::Vec2 scale = c.transform.scale();
    float w = c.size.x * scale.x, h = c.size.y * scale.y;
    // The smaller ratio fits the whole picture in the box: a 50 by 50 sprite in a 200 by 100 box
    // gets min(4, 2) = 2 and is drawn 100 by 100.
    if (c.preserveAspect && c.sprite->width > 0 && c.sprite->height > 0) {
        const float s = std::min(w / c.sprite->width, h / c.sprite->height);
        w = c.sprite->width * s;
        h = c.sprite->height * s;
    }
    const float angle = c.transform.rotationDegrees();
    float bl = 0, br = 0, bt = 0, bb = 0;
    // A sprite turned by more than 0.01 degrees is stretched whole, with all borders left at 0.
    Slice slice = std::fabs(angle) > 0.01f ? Slice{} : c.slice;
    if (slice.any()) { // border widths on screen, squeezed together when the box is smaller than both
        const float k = c.sliceScale * std::min(scale.x, scale.y);
        bl = slice.left * k, br = slice.right * k, bt = slice.top * k, bb = slice.bottom * k;
        // Borders of 30 and 30 in a box 40 wide give 40 / 60, so each shrinks to 20 and they meet
        // without overlapping. The floor of 1 avoids dividing by zero when an axis has no borders.
        const float fx = std::min(1.0f, w / std::max(bl + br, 1.0f));
        const float fy = std::min(1.0f, h / std::max(bt + bb, 1.0f));
        bl *= fx, br *= fx, bt *= fy, bb *= fy;
    }
    talvine_canvas_sprite(id, centre.x, centre.y, w, h, angle, c.color.r, c.color.g, c.color.b, c.color.a, slice.left,
                          slice.top, slice.right, slice.bottom, bl, bt, br, bb);
}

void WebCanvas::drawText(const DrawCommand& c) {
    if (c.text.empty()) return;
    const engine::Vec2 scale = c.transform.scale();
    const int size = std::max(1, int(std::lround(c.fontSize * scale.y)));
    // Without a minimum the two sizes are equal, which leaves no range to shrink in. Both are
    // rounded after scaling and kept at 1 or more.
    const int minSize = c.minFontSize > 0 ? std::max(1, int(std::lround(c.minFontSize * scale.y))) : size;
    const engine::Vec2 centre = c.transform.apply({0, 0});
    talvine_canvas_text(c.text.c_str(), centre.x, centre.y, c.size.x * scale.x, c.size.y * scale.y,
                        c.transform.rotationDegrees(), size, minSize, c.bold ? 1 : 0, c.wrap ? 1 : 0, int(c.halign),
                        int(c.valign), c.color.r, c.color.g, c.color.b, c.color.a);
}

void WebCanvas::draw(const RenderList& list) {
    talvine_canvas_begin(list.clear.r, list.clear.g, list.clear.b);
    for (const DrawCommand& c : list.commands) {
        switch (c.kind) {
        case DrawCommand::Kind::Rect: {
            const engine::Vec2 centre = c.transform.apply({0, 0});
            const engine::Vec2 scale = c.transform.scale();
            talvine_canvas_rect(centre.x, centre.y, c.size.x * scale.x, c.size.y * scale.y,
                                c.transform.rotationDegrees(), c.color.r, c.color.g, c.color.b, c.color.a);
            break;
        }
        case DrawCommand::Kind::Sprite:
            // The check must come first, since spriteId reads through the pointer.
            if (c.sprite) drawSprite(c);
            break;
        case DrawCommand::Kind::Text:
            drawText(c);
            break;
        }
    }
    talvine_canvas_end();
}

} // namespace talvine::render
