/*
 * Implements banners, interstitials and rewarded adverts on one shared base that loads an advert
 * and holds the screen showing it. A load runs from the list to a choice of advert to its picture,
 * and ends in either arrived or failed. show then fills an AdScreen description whose callbacks
 * turn taps, closing and the countdown's end into the caller's events. Full-screen kinds use up
 * the loaded advert when shown, while a banner keeps its picture and can be hidden and shown
 * again.
 */
#include "platform/desktop/ads/HouseMobileAds.h"

#include <string_view>
#include <utility>

#include "platform/browser/Browser.h"
#include "platform/desktop/ads/AdScreen.h"
#include "platform/engine/Engine.h"

namespace talvine::ads {

namespace {

// What every house advert object shares: its source, the engine it draws in, its events, the
// advert it loaded and the screen it opened (taken away with the object). Interface is the kind of
// advert it is.
template <class Interface> class HouseAd : public Interface {
public:
    using Events = typename Interface::Events;
    // The engine is held by reference and must outlive the advert object.
    HouseAd(engine::Engine& engine, std::shared_ptr<HouseAdverts> source, std::string kind)
        : engine_(engine), source_(std::move(source)), kind_(std::move(kind)) {}
    HouseAd(const HouseAd&) = delete;
    HouseAd& operator=(const HouseAd&) = delete;
    ~HouseAd() override { screen_.remove(); }

    const engine::Lifetime& lifetime() const { return lifetime_; }

    void subscribe(Events events) override { events_ = std::move(events); }
    // The list, then the picture of this kind's next advert.
    void loadAd(const AdRequest& request) override {
        // Each step's callback is tied to this object, so deleting it during a load ends the chain
        // without an event. The slot is copied into a string because the caps are asked only when
        // the list has arrived.
        source_->fetchList(
            {*this, [this, slot = std::string(request.slot)](bool ok, HouseList list, std::string error) {
                 if (!ok) return failed("The advert server could not be reached: " + error);
                 auto it = list.find(kind_);
                 if (it == list.end() || it->second.empty())
                     return failed("No fill: there is no " + kind_ + " advert.");
                 // Asked after the list is known to hold an advert and before a turn is taken, so
                 // a load held back by the caps does not skip an advert.
                 if (!mayFill(slot)) return failed("No fill: the frequency caps hold the " + kind_ + " back.");
                 HouseAdvert ad = it->second[source_->nextIndex(kind_, it->second.size())];
                 // Copied first: the call below moves ad into the callback, and the order in which
                 // arguments are evaluated would not keep ad.image intact.
                 const std::string image = ad.image;
                 source_->fetchPicture(image,
                                       {*this, [this, ad = std::move(ad)](resources::Sprite picture, std::string why) {
                                            if (!picture) return failed("The advert could not be loaded: " + why);
                                            // Replaced only once the new picture is here, so a
                                            // failed load leaves an advert loaded earlier ready to
                                            // show.
                                            advert_ = ad;
                                            picture_ = std::move(picture);
                                            loaded_ = true;
                                            arrived();
                                        }});
             }});
    }

protected:
    // Whether the frequency caps let a request from slot be filled.
    virtual bool mayFill(std::string_view /*slot*/) { return true; }
    virtual void arrived() { events_.loaded(); }
    void failed(std::string message) { events_.failedToLoad(std::move(message)); }
    void openLink() const {
        if (auto* browser = engine_.services().find<browser::Browser>()) browser->openUrl(advert_.link);
    }
    // A full-screen showing of the loaded advert; the next one needs a new load.
    void openFullScreen(AdScreen::FullScreen full) {
        // Cleared before the opening event, so a handler that asks isLoaded() there already gets
        // false. The handle is stored before that event too.
        loaded_ = false;
        full.picture = picture_;
        screen_ = AdScreenHandle(AdScreen::open(engine_, std::move(full)));
        events_.opening();
    }

    engine::Engine& engine_;
    std::shared_ptr<HouseAdverts> source_;
    std::string kind_;
    Events events_;
    HouseAdvert advert_;
    resources::Sprite picture_;
    bool loaded_ = false;
    AdScreenHandle screen_;
    engine::Lifetime lifetime_; // last: ends first
};

class HouseBanner final : public HouseAd<BannerView> {
public:
    HouseBanner(engine::Engine& engine, std::shared_ptr<HouseAdverts> source, AdSize size, AdPosition position)
        : HouseAd(engine, std::move(source), placement::Banner), size_(size), position_(position) {}

    // Before a picture has arrived this only records the wish, and arrived opens the strip later.
    // A strip that was hidden is switched on again instead of being built anew.
    void show() override {
        shown_ = true;
        if (!picture_) return;
        if (AdScreen* screen = screen_.get()) return screen->gameObject().setActive(true);
        AdScreen::Strip strip;
        strip.picture = picture_;
        strip.size = size_;
        strip.position = position_;
        strip.tappable = !advert_.link.empty();
        strip.tapped = {*this, [this] {
                            events_.opening();
                            events_.leavingApplication();
                            openLink();
                        }};
        // Follows a tap only: the pair is opening when the link is tapped and closed when the app
        // gets the focus back.
        strip.backInApp = {*this, [this] { events_.closed(); }};
        screen_ = AdScreenHandle(AdScreen::open(engine_, std::move(strip)));
    }
    // The strip is kept, only inactive. With shown_ false, an advert that arrives while hidden is
    // stored but not opened until the next show.
    void hide() override {
        shown_ = false;
        if (AdScreen* screen = screen_.get()) screen->gameObject().setActive(false);
    }

private:
    void arrived() override {
        // Must come before show, which would otherwise find the old strip and switch it on with
        // its old picture.
        screen_.remove(); // a new advert replaces the one shown
        if (shown_) show();
        events_.loaded();
    }
    AdSize size_;
    AdPosition position_;
    bool shown_ = false;
};

class HouseInterstitial final : public HouseAd<InterstitialAd> {
public:
    HouseInterstitial(engine::Engine& engine, std::shared_ptr<HouseAdverts> source, std::shared_ptr<FrequencyCaps> caps)
        : HouseAd(engine, std::move(source), placement::Interstitial), caps_(std::move(caps)) {}

    bool isLoaded() const override { return loaded_; }
    void show() override {
        // A call with nothing loaded or with the advert still open is ignored, without an event.
        if (!loaded_ || screen_) return;
        AdScreen::FullScreen full;
        full.tappable = !advert_.link.empty();
        // seconds stays 0, so there is no countdown and the watched flag has no meaning here. The
        // handle is emptied before the closed event, so a handler may load and show again without
        // meeting the old screen.
        full.ended = {*this, [this](bool) {
                          screen_ = {};
                          events_.closed();
                      }};
        full.tapped = {*this, [this] {
                           events_.leavingApplication();
                           openLink();
                       }};
        openFullScreen(std::move(full));
    }

private:
    // Full screen without the player asking for it.
    bool mayFill(std::string_view slot) override { return !caps_ || caps_->fill(slot); }
    std::shared_ptr<FrequencyCaps> caps_;
};

class HouseRewarded final : public HouseAd<RewardedAd> {
public:
    HouseRewarded(engine::Engine& engine, std::shared_ptr<HouseAdverts> source)
        : HouseAd(engine, std::move(source), placement::Rewarded) {}

    bool isLoaded() const override { return loaded_; }
    void show() override {
        // Tested before loaded_, which is already false while the advert is on screen; the other
        // way round, a second call would be told that nothing is loaded.
        if (screen_) return events_.failedToShow("The rewarded advert is already being shown.");
        if (!loaded_) return events_.failedToShow("The rewarded advert is not loaded.");
        AdScreen::FullScreen full;
        full.rewarded = true;
        // A length of 5 from the list is used as it is; 0, for none stated, becomes
        // kRewardedSeconds. tappable stays false, so the picture gets no button even if the advert
        // has a link.
        full.seconds = advert_.seconds > 0 ? advert_.seconds : HouseMobileAds::kRewardedSeconds;
        full.ended = {*this, [this](bool watched) {
                          screen_ = {};
                          // The reward is reported before closed, so a handler of closed can
                          // already know whether it was earned. Closing early reports closed
                          // alone.
                          if (watched) events_.earnedReward(advert_.reward);
                          events_.closed();
                      }};
        openFullScreen(std::move(full));
    }
};

} // namespace

HouseMobileAds::HouseMobileAds(engine::Engine& engine, std::shared_ptr<HouseAdverts> source,
                               std::shared_ptr<FrequencyCaps> caps)
    : engine_(engine), source_(std::move(source)), caps_(std::move(caps)) {}

// The unit id is not used by any of the three create functions: the kind of object decides which
// placement of the list it draws from.
std::unique_ptr<BannerView> HouseMobileAds::createBanner(const std::string&, AdSize size, AdPosition position) {
    return std::make_unique<HouseBanner>(engine_, source_, size, position);
}

std::unique_ptr<InterstitialAd> HouseMobileAds::createInterstitial(const std::string&) {
    // The only kind here that is given the caps; the other two keep the base's mayFill, which lets
    // every request through.
    return std::make_unique<HouseInterstitial>(engine_, source_, caps_);
}

std::unique_ptr<RewardedAd> HouseMobileAds::createRewarded(const std::string&) {
    return std::make_unique<HouseRewarded>(engine_, source_);
}

} // namespace talvine::ads
