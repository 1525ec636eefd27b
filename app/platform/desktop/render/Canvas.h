#pragma once
// Executes RenderLists with SDL: into a window, or into an off-screen software surface (headless
// screenshots; no display needed).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/RenderList.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace talvine::render {

// Draws RenderLists with an SDL renderer. Textures for sprites and texts are cached.
class Canvas {
public:
    // accelerated: the GPU's renderer if there is one; otherwise SDL's software renderer, which
    // needs no graphics driver (a software OpenGL stack alone takes some 60 MB).
    static std::unique_ptr<Canvas> forWindow(SDL_Window* window, bool accelerated, std::string& error);
    static std::unique_ptr<Canvas> offscreen(std::string& error); // 720 x 1280 software surface
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void draw(const RenderList& list);
    void present();
    bool savePng(const std::filesystem::path& file, std::string& error);

private:
    Canvas();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Renders one frame of the engine into a PNG without a display.
bool screenshotHeadless(engine::Engine& engine, const std::filesystem::path& file, std::string& error);

} // namespace talvine::render
