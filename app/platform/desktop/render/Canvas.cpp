/*
 * Draws RenderLists through an SDL renderer, into a window or an off-screen surface, and saves the
 * result as PNG. A factory sets up the renderer; draw then runs the commands in list order, so
 * later ones cover earlier ones. Impl owns the renderer and caches sprite textures, text textures
 * and fonts, so repeated frames reuse them. If frameTarget exists, commands land there first and
 * reach the window in one scaled copy at the end of draw. For a window, present must follow draw
 * to show the frame.
 */
#include "platform/desktop/render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <unordered_map>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "platform/render/Frame.h"
#include "platform/resources/Resources.h"

namespace talvine::render {

using engine::Engine;

namespace {
bool ensureTtf() {
    // Initialised on first use, and the result is kept: after one failure, later calls return
    // false without trying again.
    static bool ok = TTF_Init() == 0;
    return ok;
}
} // namespace

// The SDL state behind Canvas. Exactly one factory fills in renderer; surface stays null for a
// window, and frameTarget stays null unless the window's renderer is a software one.
struct Canvas::Impl {
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr; // off-screen target
    // The software window renderer draws each frame at design size here, then scales the whole
    // frame once: scaling every piece of a 9-slice on its own leaves seams between them.
    SDL_Texture* frameTarget = nullptr;
    // Keyed by the sprite data's address. The weak_ptr doesn't keep the sprite alive; it shows
    // whether the address still belongs to the sprite the texture was made from.
    std::unordered_map<const resources::SpriteData*,
                       std::pair<std::weak_ptr<const resources::SpriteData>, SDL_Texture*>>
        sprites;
    // Keyed by clamped point size and boldness. A null entry records a font that could not be
    // opened.
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    // A rendered text with its pixel size. usedFrame is the frame that last asked for it, which
    // evictTexts uses to judge its age.
    struct TextEntry {
        SDL_Texture* texture;
        int w, h;
        std::uint64_t usedFrame;
    };
    std::unordered_map<std::string, TextEntry> texts;
    std::uint64_t frame = 0;

    // Order matters: textures belong to the renderer, so they go before it, and a software
    // renderer draws into surface, so surface goes last.
    ~Impl() {
        for (auto& [k, v] : sprites) SDL_DestroyTexture(v.second);
        for (auto& [k, v] : texts) SDL_DestroyTexture(v.texture);
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        if (frameTarget) SDL_DestroyTexture(frameTarget);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    TTF_Font* font(int size, bool bold) {
        // Requests outside 4 to 300 share the font at the nearest limit, so size 500 opens the
        // font at 300.
        size = std::clamp(size, 4, 300);
        auto key = std::make_pair(size, bold);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        TTF_Font* f = nullptr;
        if (ensureTtf()) {
            const auto path = resources::fontPath(bold);
            if (!path.empty()) f = TTF_OpenFont(path.c_str(), size);
        }
        // Stored even when null, so a missing font costs one attempt, not one for each text in
        // each frame.
        fonts[key] = f;
        return f;
    }

    SDL_Texture* spriteTexture(const resources::Sprite& sprite) {
        auto it = sprites.find(sprite.get());
        if (it != sprites.end()) {
            if (!it->second.first.expired()) return it->second.second;
            SDL_DestroyTexture(it->second.second); // a new sprite at a recycled address
            sprites.erase(it);
        }
        // The surface borrows the sprite's pixels instead of copying them; the texture made from
        // it has its own copy, so the surface can be freed at once. The pitch of width * 4 assumes
        // tightly packed RGBA rows.
        SDL_Surface* pixels =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(sprite->rgba.data()), sprite->width,
                                               sprite->height, 32, sprite->width * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* t = pixels ? SDL_CreateTextureFromSurface(renderer, pixels) : nullptr;
        if (pixels) SDL_FreeSurface(pixels);
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // A failed texture is remembered as null too, and drawSprite then skips the sprite.
        sprites[sprite.get()] = {sprite, t};
        return t;
    }

    // A white text texture (tinted when drawn), cached by its content and layout.
    TextEntry* textTexture(const std::string& text, int size, bool bold, int wrapWidth, HAlign align) {
        // Size 24, bold, wrap width 300 and alignment value 1 give "24b300/1/" followed by the
        // text. The text comes last, so digits or slashes in it can't be mistaken for layout.
        // Colour is left out because it is applied when drawing.
        const std::string key = std::to_string(size) + (bold ? "b" : "r") + std::to_string(wrapWidth) + "/" +
                                std::to_string(int(align)) + "/" + text;
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.usedFrame = frame;
            return &it->second;
        }
        TTF_Font* f = font(size, bold);
        if (!f) return nullptr;
        // The alignment is state of the shared font, so it is set before each render; otherwise
        // the previous text's alignment would carry over.
        TTF_SetFontWrappedAlign(f, align == HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                            : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Surface* s = wrapWidth > 0
                             ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), {255, 255, 255, 255}, wrapWidth)
                             : TTF_RenderUTF8_Blended(f, text.c_str(), {255, 255, 255, 255});
        if (!s) return nullptr;
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        // Takes the size while the surface still exists; drawText needs it later for fitting and
        // placing.
        TextEntry entry{t, s->w, s->h, frame};
        SDL_FreeSurface(s);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // Pointers to unordered_map elements survive rehashing, so the result stays valid until
        // evictTexts removes the entry.
        return &texts.emplace(key, entry).first->second;
    }

    // Does nothing below 512 entries. Above that it drops texts unused for more than 120 frames:
    // one last used in frame 100 stays in frame 220 and goes in frame 221.
    void evictTexts() {
        if (texts.size() < 512) return;
        for (auto it = texts.begin(); it != texts.end();) {
            if (it->second.usedFrame + 120 < frame) {
                SDL_DestroyTexture(it->second.texture);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Transforms the four corners one by one and draws two triangles that share the diagonal from
    // corner 0 to corner 2, so rotated rectangles work as well.
    void drawRect(const DrawCommand& c) {
        const engine::Vec2 h{c.size.x / 2, c.size.y / 2};
        const engine::Vec2 corners[4] = {c.transform.apply({-h.x, -h.y}), c.transform.apply({h.x, -h.y}),
                                         c.transform.apply({h.x, h.y}), c.transform.apply({-h.x, h.y})};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {{corners[i].x, corners[i].y}, {c.color.r, c.color.g, c.color.b, c.color.a}, {0, 0}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
    }

    void drawSprite(const DrawCommand& c) {
        SDL_Texture* t = spriteTexture(c.sprite);
        if (!t) return;
        // Tint and alpha stay on the cached texture, so they are set for each draw; otherwise one
        // command's colour would leak into the next use of the sprite.
        SDL_SetTextureColorMod(t, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(t, c.color.a);
        const engine::Vec2 centre = c.transform.apply({0, 0});
        const engine::Vec2 scale = c.transform.scale();
        float w = c.size.x * scale.x, h = c.size.y * scale.y;
        const float angle = c.transform.rotationDegrees();
        if (c.preserveAspect && c.sprite->width > 0 && c.sprite->height > 0) {
            // The smaller ratio makes the whole sprite fit: 100 x 50 in a 200 x 200 box gives
            // min(2, 4) = 2, so it is drawn at 200 x 100 around the same centre.
            const float s = std::min(w / c.sprite->width, h / c.sprite->height);
            w = c.sprite->width * s;
            h = c.sprite->height * s;
        }
        // The nine pieces below are copied without rotation, so a rotated sprite is drawn as one
        // stretched image even if it has slices.
        if (!c.slice.any() || std::fabs(angle) > 0.01f) {
            SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
            SDL_RenderCopyExF(renderer, t, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
            return;
        }
        // 9-slice: corners keep their size, edges stretch one way, the middle both ways.
        const int sw = c.sprite->width, sh = c.sprite->height;
        // Source cut lines: a 64 pixel wide sprite with left and right slices of 16 is cut at 0,
        // 16, 48 and 64.
        const int sx[4] = {0, c.slice.left, sw - c.slice.right, sw};
        const int sy[4] = {0, c.slice.top, sh - c.slice.bottom, sh};
        // One factor for both axes, so corners keep their proportions under uneven scaling.
        const float k = c.sliceScale * std::min(scale.x, scale.y);
        float bl = c.slice.left * k, br = c.slice.right * k, bt = c.slice.top * k, bb = c.slice.bottom * k;
        // Shrinks the borders when they don't fit: two borders of 20 in a width of 30 give fx =
        // 0.75, so each becomes 15 and the middle column vanishes. The floor of 1 avoids dividing
        // by zero when an axis has no borders.
        const float fx = std::min(1.0f, w / std::max(bl + br, 1.0f)), fy = std::min(1.0f, h / std::max(bt + bb, 1.0f));
        bl *= fx, br *= fx, bt *= fy, bb *= fy;
        const float x0 = centre.x - w / 2, y0 = centre.y - h / 2;
        const float dx[4] = {x0, x0 + bl, x0 + w - br, x0 + w};
        const float dy[4] = {y0, y0 + bt, y0 + h - bb, y0 + h};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                // Skips empty pieces, such as a side whose slice is 0 or a middle squeezed to
                // nothing.
                if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) SDL_RenderCopyF(renderer, t, &src, &dst);
            }
    }

    void drawText(const DrawCommand& c) {
        const engine::Vec2 scale = c.transform.scale();
        const float boxW = c.size.x * scale.x, boxH = c.size.y * scale.y;
        // Glyphs are rendered at their final size instead of being scaled as a texture: font size
        // 24 at scale 1.5 is rendered at 36.
        int size = std::max(1, int(std::lround(c.fontSize * scale.y)));
        // Without a minimum, minSize equals size and the shrink loop never runs.
        const int minSize = c.minFontSize > 0 ? std::max(1, int(std::lround(c.minFontSize * scale.y))) : size;
        // 0 means no wrapping to textTexture, so a wrapped box narrower than one pixel still asks
        // for width 1.
        const int wrapWidth = c.wrap ? std::max(1, int(boxW)) : 0;
        TextEntry* e = textTexture(c.text, size, c.bold, wrapWidth, c.halign);
        // Shrink to fit: step down until it fits the box or the minimum size is reached.
        while (e && size > minSize && (e->w > boxW + 0.5f || e->h > boxH + 0.5f)) {
            // Steps by a tenth, at least 1, and stops at the minimum: from 40 with minimum 20 the
            // sizes are 36, 33, 30, 27, 25, 23, 21, 20. Each size tried gets its own cache entry,
            // so later frames repeat the search without rendering again.
            size = std::max(minSize, size - std::max(1, size / 10));
            e = textTexture(c.text, size, c.bold, wrapWidth, c.halign);
        }
        if (!e) return;
        const engine::Vec2 centre = c.transform.apply({0, 0});
        // Starts centred on both axes; the alignment tests then move the text to an edge of the
        // box.
        float x = centre.x - e->w / 2.0f, y = centre.y - e->h / 2.0f;
        if (c.halign == HAlign::Left) x = centre.x - boxW / 2;
        if (c.halign == HAlign::Right) x = centre.x + boxW / 2 - e->w;
        if (c.valign == VAlign::Top) y = centre.y - boxH / 2;
        if (c.valign == VAlign::Bottom) y = centre.y + boxH / 2 - e->h;
        SDL_SetTextureColorMod(e->texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(e->texture, c.color.a);
        SDL_FRect dst{x, y, float(e->w), float(e->h)};
        const float angle = c.transform.rotationDegrees();
        // The pivot is relative to dst and marks the box centre, so aligned text turns with its
        // box and not around its own middle. Left-aligned text in a box 200 wide has its pivot at
        // x = 100.
        SDL_FPoint pivot{centre.x - x, centre.y - y};
        SDL_RenderCopyExF(renderer, e->texture, nullptr, &dst, angle, &pivot, SDL_FLIP_NONE);
    }
};

Canvas::Canvas() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Canvas::~Canvas() = default;

std::unique_ptr<Canvas> Canvas::forWindow(SDL_Window* window, bool accelerated, std::string& error) {
    // Uses new because make_unique cannot reach the private constructor.
    std::unique_ptr<Canvas> canvas(new Canvas());
    if (accelerated) canvas->impl_->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    // Reached both when software was asked for and when the accelerated renderer could not be
    // created.
    if (!canvas->impl_->renderer) canvas->impl_->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!canvas->impl_->renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it has to be set before frameTarget and
    // the cached textures are made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(canvas->impl_->renderer, kDesignWidth, kDesignHeight);
    SDL_SetRenderDrawBlendMode(canvas->impl_->renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // Asks the renderer itself instead of testing accelerated, so the fallback gets a frame target
    // too. If the texture can't be created, draw goes straight to the window.
    if (SDL_GetRendererInfo(canvas->impl_->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        canvas->impl_->frameTarget = SDL_CreateTexture(canvas->impl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_TARGET, kDesignWidth, kDesignHeight);
    return canvas;
}

std::unique_ptr<Canvas> Canvas::offscreen(std::string& error) {
    std::unique_ptr<Canvas> canvas(new Canvas());
    canvas->impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, kDesignWidth, kDesignHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (canvas->impl_->surface) canvas->impl_->renderer = SDL_CreateSoftwareRenderer(canvas->impl_->surface);
    if (!canvas->impl_->renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetRenderDrawBlendMode(canvas->impl_->renderer, SDL_BLENDMODE_BLEND);
    return canvas;
}

void Canvas::draw(const RenderList& list) {
    Impl& d = *impl_;
    // Advanced before drawing, so texts used in this frame carry the current number and cannot be
    // evicted at its end.
    ++d.frame;
    if (d.frameTarget) SDL_SetRenderTarget(d.renderer, d.frameTarget);
    SDL_SetRenderDrawColor(d.renderer, list.clear.r, list.clear.g, list.clear.b, 255);
    SDL_RenderClear(d.renderer);
    for (const DrawCommand& c : list.commands) {
        switch (c.kind) {
        case DrawCommand::Kind::Rect:
            d.drawRect(c);
            break;
        case DrawCommand::Kind::Sprite:
            if (c.sprite) d.drawSprite(c);
            break;
        case DrawCommand::Kind::Text:
            d.drawText(c);
            break;
        }
    }
    d.evictTexts();
    if (d.frameTarget) {
        // Back to the window: the clear paints the area around the scaled frame black, then one
        // copy fills the logical area.
        SDL_SetRenderTarget(d.renderer, nullptr);
        SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
        SDL_RenderClear(d.renderer);
        SDL_RenderCopy(d.renderer, d.frameTarget, nullptr, nullptr);
    }
}

void Canvas::present() {
    SDL_RenderPresent(impl_->renderer);
}

// Saves what draw left behind, from one of three sources. With an accelerated window, call it
// after draw and before present, since SDL doesn't guarantee the back buffer's contents after
// presenting.
bool Canvas::savePng(const std::filesystem::path& file, std::string& error) {
    Impl& d = *impl_;
    SDL_Surface* shot = nullptr;
    if (d.surface) {
        shot = d.surface;
    } else if (d.frameTarget) { // the frame at design size, as the headless canvas saves it
        shot = SDL_CreateRGBSurfaceWithFormat(0, kDesignWidth, kDesignHeight, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_SetRenderTarget(d.renderer, d.frameTarget);
        const int rc =
            shot ? SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) : -1;
        // Restored before rc is tested, so a failed read doesn't leave later drawing aimed at
        // frameTarget.
        SDL_SetRenderTarget(d.renderer, nullptr);
        if (rc != 0) {
            error = SDL_GetError();
            if (shot) SDL_FreeSurface(shot);
            return false;
        }
    } else {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(d.renderer, &w, &h);
        shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!shot ||
            SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0) {
            error = SDL_GetError();
            if (shot) SDL_FreeSurface(shot);
            return false;
        }
    }
    const int rc = IMG_SavePNG(shot, file.c_str());
    // In the off-screen case shot is the canvas's own surface, which Impl frees; otherwise it was
    // allocated here.
    if (shot != d.surface) SDL_FreeSurface(shot);
    if (rc != 0) {
        error = std::string("couldn't write ") + file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool screenshotHeadless(Engine& engine, const std::filesystem::path& file, std::string& error) {
    // Kept between calls, so later screenshots reuse the surface and its caches. If creation fails
    // it stays null, and the next call tries again.
    static std::unique_ptr<Canvas> canvas;
    if (!canvas) canvas = Canvas::offscreen(error);
    if (!canvas) return false;
    RenderList list;
    collectFrame(engine, list);
    canvas->draw(list);
    return canvas->savePng(file, error);
}

} // namespace talvine::render
