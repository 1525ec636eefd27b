/*
 * Runs full-screen adverts for two placements from a list and pictures that are fetched once.
 * initialize moves the state from New to Loading, listArrived moves it to Loaded or Failed, and
 * pictureArrived then fills each placement picture by picture, so Loaded alone does not mean that
 * an advert can be shown. show picks an advert that has its picture, opens the screen and records
 * the placement; the screen's ended callback clears that record and reports the result. isReady
 * reads the same state, placements and record, so the order in which these steps change them
 * matters.
 */
#include "platform/desktop/ads/HouseVideoAds.h"

#include <algorithm>

#include "platform/browser/Browser.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace talvine::ads {

namespace {
const std::vector<std::string>& placementNames() {
    static const std::vector<std::string> names = {placement::Video, placement::RewardedVideo};
    return names;
}
} // namespace

HouseVideoAds::HouseVideoAds(engine::Engine& engine, std::shared_ptr<HouseAdverts> source,
                             std::shared_ptr<FrequencyCaps> caps)
    : engine_(engine), source_(std::move(source)), caps_(std::move(caps)) {}

void HouseVideoAds::initialize(const std::string& gameId, bool) {
    // The first call starts the service; later ones (every screen with a placement makes one) find it running.
    if (state_ != State::New) return;
    // Set before the fetch, so another initialize made while the list is on its way returns above.
    state_ = State::Loading;
    gameId_ = gameId;
    source_->fetchList(
        {*this, [this](bool ok, HouseList list, std::string error) { listArrived(ok, std::move(list), error); }});
}

void HouseVideoAds::listArrived(bool ok, HouseList list, const std::string& error) {
    if (!ok) {
        state_ = State::Failed;
        log::info("Video adverts are not available: " + error);
        return notifyError("The adverts could not be loaded: " + error);
    }
    // Must come before any picture is reported, since isReady and show refuse in every other
    // state.
    state_ = State::Loaded;
    for (const std::string& name : placementNames()) {
        auto found = list.find(name);
        if (found == list.end() || found->second.empty()) continue;
        Placement& p = placements_[name];
        p.adverts = std::move(found->second);
        // Slots and count are set before the first fetch, so a picture that comes at once finds
        // its place. With three adverts there are three null pictures and waiting is 3.
        p.pictures.assign(p.adverts.size(), nullptr);
        p.waiting = p.adverts.size();
        for (std::size_t i = 0; i < p.adverts.size(); ++i)
            source_->fetchPicture(p.adverts[i].image,
                                  {*this, [this, name, i](resources::Sprite picture, std::string why) {
                                       pictureArrived(name, i, std::move(picture), why);
                                   }});
    }
}

void HouseVideoAds::pictureArrived(const std::string& name, std::size_t index, resources::Sprite picture,
                                   const std::string& error) {
    Placement& p = placements_[name];
    if (p.waiting > 0) --p.waiting;
    if (picture) {
        p.pictures[index] = std::move(picture);
        // The first picture announces the placement; later ones only widen the choice for show.
        if (!p.announced) {
            p.announced = true;
            notifyReady(name);
        }
    } else if (p.waiting == 0 && !p.announced) {
        // Only the last reply can tell that nothing came. Of three pictures, two failures leave
        // waiting at 1 and stay silent; the third brings it to 0 and reports, with its own error
        // text.
        notifyError("No " + name + " advert could be loaded: " + error);
    }
}

bool HouseVideoAds::loaded(const std::string& name) const {
    auto it = placements_.find(name);
    return it != placements_.end() &&
           std::any_of(it->second.pictures.begin(), it->second.pictures.end(), [](auto& s) { return s != nullptr; });
}

bool HouseVideoAds::onScreen() const {
    // An advert taken away without ending (the app closing) leaves nothing on the screen.
    return !showing_.empty() && screen_;
}

bool HouseVideoAds::isReady(const std::string& placement) const {
    if (state_ != State::Loaded || onScreen()) return false;
    if (!placement.empty()) return loaded(placement);
    return std::any_of(placementNames().begin(), placementNames().end(), [this](auto& n) { return loaded(n); });
}

void HouseVideoAds::onListenerAdded(ListenerId id) {
    if (state_ != State::Loaded) return; // it hears of each placement as it loads
    // Readiness is asked inside the queued task and not here, so an advert opened before the task
    // runs holds the notice back.
    engine::onMainThread(engine_.mainQueue(), engine::Callback<void()>(*this, [this, id] {
                             for (const std::string& name : placementNames())
                                 if (isReady(name)) notifyReadyTo(id, name);
                         }))();
}

void HouseVideoAds::refuse(const std::string& placement, const std::string& why) {
    notifyError(why);
    notifyFinish(placement, ShowResult::Failed);
}

void HouseVideoAds::show(const std::string& placement, std::string_view slot) {
    if (onScreen()) return refuse(placement, "Another advert is being shown.");
    if (state_ != State::Loaded || !loaded(placement))
        return refuse(placement, "No advert is ready for " + placement + ".");
    // The caps are asked last, so a request refused for another reason never reaches them.
    if (placement != placement::RewardedVideo && caps_ && !caps_->fill(slot))
        return refuse(placement, "No fill for " + placement + " now: the frequency caps hold it back.");
    // The loop below ends only because loaded() has found at least one picture. With the first
    // picture null and the second set, index 0 is passed over and 1 is taken.
    Placement& p = placements_[placement];
    // The next advert of the placement that has its picture.
    std::size_t index = source_->nextIndex(placement, p.adverts.size());
    while (!p.pictures[index]) index = source_->nextIndex(placement, p.adverts.size());
    const HouseAdvert& ad = p.adverts[index];

    AdScreen::FullScreen full;
    full.picture = p.pictures[index];
    full.rewarded = placement == placement::RewardedVideo;
    // A positive time from the list wins. With 0 a rewarded showing runs 15 seconds and a plain
    // one 5.
    full.seconds = ad.seconds > 0 ? ad.seconds : (full.rewarded ? kRewardedVideoSeconds : kVideoSeconds);
    full.tappable = !ad.link.empty();
    full.ended = {*this, [this](bool watched) { ended(watched); }};
    full.tapped = {*this, [this] { tapped(); }};
    // Recorded before the screen opens, so ended and tapped have their placement and link whenever
    // they are called.
    showing_ = placement;
    showingLink_ = ad.link;
    screen_ = AdScreenHandle(AdScreen::open(engine_, std::move(full)));
    notifyStart(placement);
}

void HouseVideoAds::ended(bool watched) {
    // The record and the screen are cleared before the notice, so a listener that calls show from
    // its finish finds the screen free.
    const std::string placement = std::exchange(showing_, {});
    screen_ = {};
    notifyFinish(placement, watched ? ShowResult::Finished : ShowResult::Skipped);
}

void HouseVideoAds::tapped() {
    if (auto* browser = engine_.services().find<browser::Browser>()) browser->openUrl(showingLink_);
}

} // namespace talvine::ads
