#pragma once
// Executes RenderLists on the page's canvas (Canvas 2D, page/talvine-page.js) as the desktop's Canvas
// does with SDL: each sprite's pixels handed to the page once, texts laid out by the browser in the
// game's font, the whole frame scaled from the design canvas to the canvas's device pixels.
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/render/RenderList.h"

namespace talvine::render {

class WebCanvas {
public:
    WebCanvas(); // takes the page's canvas and its input events
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    void draw(const RenderList& list);

private:
    int spriteId(const resources::Sprite& sprite);
    void drawSprite(const DrawCommand& c);
    void drawText(const DrawCommand& c);

    std::unordered_map<const resources::SpriteData*, std::pair<std::weak_ptr<const resources::SpriteData>, int>>
        sprites_;
    int nextSprite_ = 1;
};

} // namespace talvine::render
