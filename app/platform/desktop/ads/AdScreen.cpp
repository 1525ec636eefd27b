/*
 * Builds an advert as a persistent object tree and runs it until it is closed, its countdown runs
 * out or its handle removes it. Both open functions create a root, attach one AdScreen to it and
 * point the buttons at that component; the full-screen one also starts the clock that update
 * reads. Closing and running out both go through end, which reports the result once. A strip has
 * no countdown, so update leaves it alone.
 */
#include "platform/desktop/ads/AdScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render/Frame.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::ads {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace {

constexpr float kWidth = render::kDesignWidth;
constexpr float kHeight = render::kDesignHeight;
// Positions count from the parent's centre with y growing downwards, so this row lies 44 units
// below the top edge.
constexpr float kTopRow = -kHeight / 2 + 44;
// Density-independent pixels to design units: the design is 360 of them wide.
constexpr float kUnitsPerDp = kWidth / 360;
constexpr Color kGold = Color::rgb(0xffd54a);
constexpr Color kInk = Color::rgb(0x16104a);

GameObject& child(GameObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    GameObject& o = parent.addChild(name);
    o.position = position;
    o.size = size;
    return o;
}

ui::Text& text(GameObject& parent, const std::string& name, const std::string& content, Vec2 position, Vec2 size,
               int fontSize, Color color) {
    auto& t = child(parent, name, position, size).addComponent<ui::Text>(content, fontSize, color);
    t.bold = true;
    t.wrap = false;
    return t;
}

// What a full-screen advert leaves behind until the next frame has run: a clear cover that takes the
// taps queued behind the one that closed it (a window may hand one touch over twice, as a touch and as
// a mouse button; a video may end by itself under a finger), so none reaches the screen beneath.
class TapGuard final : public engine::Component {
public:
    std::uint64_t madeIn = 0; // the engine's frame

    void update() override {
        // A cover made in frame 100 survives an update still to come in frame 100 and goes at its
        // first update in frame 101.
        if (engine().frameCount() > madeIn) gameObject().destroy();
    }
};

void guardTaps(engine::Engine& engine) {
    GameObject& cover = engine.createPersistent("HouseAdvertGuard");
    cover.position = {kWidth / 2, kHeight / 2};
    cover.size = {kWidth, kHeight};
    cover.addComponent<ui::Image>(nullptr, Color::rgb(0, 0)).blocksTaps = true;
    cover.addComponent<TapGuard>().madeIn = engine.frameCount();
}

// The small "Ad" mark every advert carries.
void badge(GameObject& parent, Vec2 position, float scale) {
    GameObject& mark = child(parent, "Badge", position, {64 * scale, 38 * scale});
    mark.addComponent<ui::Image>(nullptr, kGold);
    text(mark, "Text", "Ad", {0, 0}, mark.size, static_cast<int>(24 * scale), kInk);
}

} // namespace

AdScreen& AdScreen::open(engine::Engine& engine, FullScreen advert) {
    GameObject& root = engine.createPersistent("HouseAdvert");
    root.position = {kWidth / 2, kHeight / 2};
    root.size = {kWidth, kHeight};
    auto& backdrop = root.addComponent<ui::Image>(nullptr, Color::rgb(0x08061a, 250));
    backdrop.blocksTaps = true; // nothing below it can be tapped while the advert runs

    GameObject& picture = child(root, "Picture", {0, 0}, {kWidth - 40, 1000});
    picture.addComponent<ui::Image>(advert.picture).preserveAspect = true;
    // Added before the buttons, because their handlers capture a reference to it.
    auto& screen = root.addComponent<AdScreen>();
    if (advert.tappable) picture.addComponent<ui::Button>().onClick([&screen] { screen.tapPicture(); });

    badge(root, {-kWidth / 2 + 52, kTopRow}, 1);
    GameObject& close = child(root, "Close", {kWidth / 2 - 48, kTopRow}, {72, 72});
    auto& plate = close.addComponent<ui::Image>(resources::loadSprite("images/button-red"));
    plate.slice = {32, 32, 32, 32};
    plate.sliceScale = 0.5f;
    child(close, "Icon", {0, -2}, {42, 42}).addComponent<ui::Image>(resources::loadSprite("images/icon-close"));
    close.addComponent<ui::Button>().onClick([&screen] { screen.close(); });

    // A negative length becomes 0, which means no countdown. Both values must be set before
    // counting() is asked below, since it reads total_.
    screen.total_ = screen.remaining_ = std::max(0.0, advert.seconds);
    screen.startedAt_ = engine.time();
    if (screen.counting()) {
        screen.countdown_ = &text(root, "Countdown", "", {30, kTopRow}, {440, 48}, 28, Color::rgb(0xffffff));
        screen.countdown_->halign = render::HAlign::Right;
        GameObject& track = child(root, "Progress", {0, kHeight / 2 - 6}, {kWidth, 12});
        track.addComponent<ui::Image>(nullptr, Color::rgb(0xffffff, 60));
        screen.progress_ = &child(track, "Fill", {-kWidth / 2, 0}, {0, 12}).addComponent<ui::Image>(nullptr, kGold);
        if (advert.rewarded)
            text(root, "Hint", "Watch to the end to earn your reward", {0, kHeight / 2 - 56}, {kWidth - 60, 40}, 24,
                 Color::rgb(0xffffff, 220));
    }
    // Moved only now, as the lines above still read advert, but before showCountdown, which takes
    // the label's wording from full_.rewarded.
    screen.full_ = std::move(advert);
    screen.showCountdown();
    return screen;
}

AdScreen& AdScreen::open(engine::Engine& engine, Strip banner) {
    // A strip 320 wide covers 320/360 of the design's width, whatever kWidth is.
    const Vec2 size{banner.size.width * kUnitsPerDp, banner.size.height * kUnitsPerDp};
    GameObject& root = engine.createPersistent("HouseBanner");
    root.size = size;
    // The position is the strip's centre, so half its height in from the edge sets it flush with
    // the top or bottom.
    root.position = {kWidth / 2, banner.position == AdPosition::Top ? size.y / 2 : kHeight - size.y / 2};
    root.addComponent<ui::Image>(nullptr, Color::rgb(0, 0)).blocksTaps = true; // taps on it stay with it
    GameObject& picture = child(root, "Picture", {0, 0}, size);
    picture.addComponent<ui::Image>(banner.picture);
    auto& screen = root.addComponent<AdScreen>();
    if (banner.tappable) picture.addComponent<ui::Button>().onClick([&screen] { screen.tapPicture(); });
    badge(root, {-size.x / 2 + 22, -size.y / 2 + 13}, 0.65f);
    screen.strip_ = std::move(banner);
    return screen;
}

// An advert without a countdown counts as watched whenever it is closed. With one, closing 6
// seconds into 15 leaves remaining_ at 9 and reports false.
void AdScreen::close() {
    end(!counting() || remaining_ <= 0);
}

void AdScreen::update() {
    if (ended_ || !counting()) return;
    // Read from the clock, not summed from frames, so the count is exact on any frame rate.
    remaining_ = total_ - (engine().time() - startedAt_);
    // Ends before the label is rewritten, so the count never shows 0.
    if (remaining_ <= 0) return end(true);
    showCountdown();
}

void AdScreen::showCountdown() {
    if (!counting()) return;
    // Rounded up: 4.2 seconds left reads as 5, and the last fraction of a second as 1.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, remaining_)));
    if (countdown_) countdown_->text = (full_.rewarded ? "Reward in " : "Ends in ") + std::to_string(seconds) + " s";
    if (progress_) {
        // counting() has made sure that total_ is above 0, so the division holds. The fill grows
        // from the left because its centre moves with its width: half done gives a width of kWidth
        // / 2 and a centre at -kWidth / 4, which keeps the left edge at -kWidth / 2.
        const float done = static_cast<float>(1 - remaining_ / total_);
        auto& fill = progress_->gameObject();
        fill.size.x = kWidth * std::clamp(done, 0.0f, 1.0f);
        fill.position.x = -kWidth / 2 + fill.size.x / 2;
    }
}

void AdScreen::tapPicture() {
    if (ended_) return;
    awayAfterTap_ = true;
    // open fills either full_ or strip_, so alive() is asked first to pass over the callback that
    // was not set.
    if (full_.tapped.alive()) full_.tapped();
    if (strip_.tapped.alive()) strip_.tapped();
}

// Reports the return once per trip: losing the focus leaves the flag set, and the first focus
// gained after a tap clears it. Focus changes without a tap before them report nothing.
void AdScreen::onApplicationFocus(bool focused) {
    if (!focused || !awayAfterTap_) return;
    awayAfterTap_ = false;
    strip_.backInApp();
}

// The flag is set first, so a second close or a countdown running out in the same frame cannot
// report twice. The guard goes up before the advert is taken down, and the adapter's callback runs
// last.
void AdScreen::end(bool watched) {
    if (ended_) return;
    ended_ = true;
    guardTaps(engine());
    gameObject().destroy();
    full_.ended(watched);
}

// Does not pass through end, so the ended callback stays silent and no tap guard is left behind.
// Calling it again, or after the advert has gone, only clears the handle.
void AdScreenHandle::remove() {
    if (AdScreen* screen = get()) screen->gameObject().destroy();
    screen_ = nullptr;
    alive_.reset();
}

} // namespace talvine::ads
