#include "platform/desktop/render/Window.h"

#include <chrono>
#include <thread>

#include <SDL.h>

#include "platform/desktop/render/Canvas.h"
#include "platform/log/Log.h"
#include "platform/render/Frame.h"
#include "platform/share/Share.h"

namespace talvine::render {

using engine::Engine;
using engine::Micros;

namespace {
Micros elapsedSince(std::chrono::steady_clock::time_point& last) {
    const auto now = std::chrono::steady_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
    last = now;
    return std::clamp<Micros>(micros, 0, engine::kMaxRealFrame);
}

// Finger coordinates are fractions of the window; map them through the letterboxed canvas.
engine::Vec2 fingerToDesign(SDL_Window* window, float fx, float fy) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const float scale = std::min(w / float(kDesignWidth), h / float(kDesignHeight));
    const float offX = (w - kDesignWidth * scale) / 2, offY = (h - kDesignHeight * scale) / 2;
    return {(fx * w - offX) / scale, (fy * h - offY) / scale};
}
// The digit of a number key, on the main row or the keypad; 0 for any other key.
char digitOf(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9) return char('0' + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return char('1' + (key - SDLK_KP_1));
    if (key == SDLK_KP_0) return '0';
    return 0;
}
} // namespace

int runWindow(Engine& engine, engine::InputSink& input, const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error(std::string("No display: ") + SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches arrive once, as finger events
    // A phone's back button arrives as a key (SDLK_AC_BACK) instead of ending the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // The software renderer draws into the window's own surface, without an OpenGL stack.
    if (!options.accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        log::error(std::string("The window couldn't be opened: ") + SDL_GetError());
        return 1;
    }
    std::string error;
    auto canvas = Canvas::forWindow(window, options.accelerated, error);
    if (!canvas) {
        log::error("No renderer for the window: " + error);
        SDL_DestroyWindow(window);
        return 1;
    }
    share::setClipboardWriter([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });

    // Frames come at most maxFps a second: between them the loop sleeps until the next one is due
    // or an event arrives. A frame whose picture equals the last one shown is not drawn again, and
    // nothing is drawn while the window is hidden or minimised, so an idle screen costs next to
    // nothing; the engine keeps running (timers and replies go on) either way.
    using Clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::microseconds(1'000'000 / std::max(1, options.maxFps));
    auto onFirstFrame = options.onFirstFrame;
    RenderList list, shown;
    bool running = true;
    bool typing = false;
    bool visible = true;
    bool stale = true; // the window's picture is gone (first frame, exposed, resized)
    int shots = 0;
    auto last = Clock::now();
    auto nextFrame = last;
    auto handle = [&](const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            running = false;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) input.press({float(e.button.x), float(e.button.y)});
            break;
        case SDL_FINGERDOWN:
            input.press(fingerToDesign(window, e.tfinger.x, e.tfinger.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) input.tap({float(e.button.x), float(e.button.y)});
            break;
        case SDL_FINGERUP:
            input.tap(fingerToDesign(window, e.tfinger.x, e.tfinger.y));
            break;
        case SDL_MOUSEMOTION:
            input.hover({float(e.motion.x), float(e.motion.y)});
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            float lx = 0, ly = 0;
            SDL_RenderWindowToLogical(SDL_GetRenderer(window), mx, my, &lx, &ly);
            input.scroll({lx, ly}, -e.wheel.preciseY * 60);
            break;
        }
        case SDL_TEXTINPUT:
            input.text(e.text.text);
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE)
                input.backspace();
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                input.enter();
            else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                input.back();
            else if (const char digit = digitOf(e.key.keysym.sym); digit && !input.wantsText())
                input.shortcut(digit);
            else if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL)) {
                if (char* clip = SDL_GetClipboardText()) {
                    input.text(clip);
                    SDL_free(clip);
                }
            } else if (e.key.keysym.sym == SDLK_F12) {
                const auto file = options.screenshotDir / ("talvine-" + std::to_string(++shots) + ".png");
                if (canvas->savePng(file, error)) log::info("Screenshot saved to " + file.string());
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                engine.setFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                engine.setFocus(false);
                break;
            case SDL_WINDOWEVENT_LEAVE:
                input.hoverEnd();
                break;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
                visible = false;
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                visible = true;
                stale = true;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    };
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        // The on-screen keyboard follows the focused field.
        const bool wantText = input.wantsText();
        if (wantText != typing) {
            typing = wantText;
            if (typing)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        engine.frame(elapsedSince(last));
        if (visible) {
            list.commands.clear();
            collectFrame(engine, list);
            if (stale || !(list == shown)) {
                canvas->draw(list);
                canvas->present();
                std::swap(list, shown);
                stale = false;
                if (onFirstFrame) std::exchange(onFirstFrame, nullptr)();
            }
        }
        // Sleep until the next frame is due; events that arrive meanwhile are handled at once.
        nextFrame = std::max(nextFrame + frameTime, Clock::now());
        for (auto now = Clock::now(); running && now < nextFrame; now = Clock::now()) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - now).count();
            if (ms <= 0) break;
            if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle(e);
        }
    }
    share::setClipboardWriter(nullptr);
    canvas.reset();
    SDL_DestroyWindow(window);
    return 0;
}

int runHeadless(Engine& engine, const bool& stop) {
    auto last = std::chrono::steady_clock::now();
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        engine.frame(elapsedSince(last));
    }
    return 0;
}

} // namespace talvine::render
