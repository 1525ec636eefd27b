#pragma once
// A house advert on the screen, floating above every scene as an advert network's own view would:
// an object kept across scene changes, drawn above the app. Full screen (the picture, a visible
// countdown while it runs, a close control) or a banner strip at the top or bottom.
//
// The adapter that opens one keeps an AdScreenHandle: the advert may end by itself (its countdown
// ran out, the player closed it) or with the engine, and the handle then finds nothing. A full-screen
// advert that ends takes the taps of the rest of that frame and the next one with it: the tap that
// closed it never reaches what was beneath.
#include <memory>
#include <string>

#include "platform/ads/MobileAds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {
class Text;
class Image;
} // namespace talvine::ui

namespace talvine::ads {

class AdScreen : public engine::Component {
public:
    struct FullScreen {
        resources::Sprite picture;
        double seconds = 0;    // 0: no countdown (an interstitial); otherwise how long it runs
        bool rewarded = false; // the countdown says what it is for
        bool tappable = false; // the picture opens the advert's link
        engine::Callback<void(bool watchedToEnd)> ended; // the countdown ran out, or the player closed it
        engine::Callback<void()> tapped;
    };
    struct Strip {
        resources::Sprite picture;
        AdSize size;
        AdPosition position = AdPosition::Bottom;
        bool tappable = false;
        engine::Callback<void()> tapped;
        engine::Callback<void()> backInApp; // the app has the focus again after a tap led out of it
    };

    static AdScreen& open(engine::Engine& engine, FullScreen advert);
    static AdScreen& open(engine::Engine& engine, Strip banner);

    // The close control: before the end of a countdown the advert counts as not watched.
    void close();
    double remaining() const { return remaining_; }
    bool counting() const { return total_ > 0; }

    void update() override;
    void onApplicationFocus(bool focused) override;

private:
    void tapPicture();
    void showCountdown();
    void end(bool watched);

    FullScreen full_;
    Strip strip_;
    double total_ = 0;
    double remaining_ = 0;
    double startedAt_ = 0;
    bool ended_ = false;
    bool awayAfterTap_ = false;
    ui::Text* countdown_ = nullptr;
    ui::Image* progress_ = nullptr;
};

// What an adapter keeps of the advert it opened.
class AdScreenHandle {
public:
    AdScreenHandle() = default;
    explicit AdScreenHandle(AdScreen& screen) : screen_(&screen), alive_(screen.lifetime().watch()) {}
    AdScreen* get() const { return alive_.expired() ? nullptr : screen_; }
    explicit operator bool() const { return get() != nullptr; }
    // Takes the advert off the screen (if it is still there) and forgets it.
    void remove();

private:
    AdScreen* screen_ = nullptr;
    std::weak_ptr<const void> alive_;
};

} // namespace talvine::ads
