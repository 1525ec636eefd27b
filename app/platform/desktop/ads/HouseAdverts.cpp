/*
 * Downloads the advert list and the pictures and turns them into checked values. A list reply
 * passes through parseHouseList, which reads each entry with readEntry and keeps only those with a
 * usable picture address; a picture reply is decoded and kept by its address. Answers go through
 * the main queue, so a caller is not called back from inside its own fetch when the answer is
 * already known. The turns kept per placement are shared by everyone using the same HouseAdverts.
 */
#include "platform/desktop/ads/HouseAdverts.h"

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"
#include "platform/resources/Resources.h"

namespace talvine::ads {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxAddress = 2048;
constexpr std::size_t kMaxRewardType = 32;
constexpr std::size_t kMaxKeptPictures = 32;

std::string textOf(const json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole number within [lo, hi], or fallback when the entry has none or something else.
int wholeOf(const json& entry, const char* key, int lo, int hi, int fallback) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_integer()) return fallback;
    // Compared as a long long before narrowing, so a large number cannot wrap into the range. A
    // value outside it is replaced, not clamped: 90 seconds with a limit of 60 gives the fallback.
    const auto n = it->get<long long>();
    return n < lo || n > hi ? fallback : static_cast<int>(n);
}

bool webAddress(const std::string& s) {
    return s.starts_with("https://") || s.starts_with("http://");
}

// The picture's address: a web address as it stands, a plain file name under the media folder.
std::string pictureAddress(const std::string& image, const std::string& mediaBase) {
    // The pattern has no slash, so a plain name stays inside the media folder. Building a regex is
    // slow, hence the single static one.
    static const std::regex fileName("[A-Za-z0-9][A-Za-z0-9._-]{0,63}\\.(png|jpg|jpeg)");
    if (image.empty() || image.size() > kMaxAddress) return {};
    if (webAddress(image)) return image;
    // The pattern alone would accept "a..png"; the search for two dots turns it away.
    if (!mediaBase.empty() && std::regex_match(image, fileName) && image.find("..") == std::string::npos)
        return mediaBase + image;
    return {};
}

// Only an unusable picture drops the entry. A bad link is cleared, which makes the advert
// untappable, and the other fields fall back to defaults.
std::optional<HouseAdvert> readEntry(const json& entry, const std::string& mediaBase) {
    if (!entry.is_object()) return std::nullopt;
    HouseAdvert ad;
    ad.image = pictureAddress(textOf(entry, "image"), mediaBase);
    if (ad.image.empty()) return std::nullopt;
    ad.link = textOf(entry, "link");
    if (ad.link.size() > kMaxAddress || !webAddress(ad.link)) ad.link.clear();
    // 0 lies outside the accepted range, so it can stand for a length the list does not state.
    ad.seconds = wholeOf(entry, "seconds", 1, kMaxAdvertSeconds, 0);
    ad.reward.amount = wholeOf(entry, "reward_amount", 0, 1000000, 1);
    ad.reward.type = textOf(entry, "reward_type");
    if (ad.reward.type.empty() || ad.reward.type.size() > kMaxRewardType) ad.reward.type = "coins";
    return ad;
}

} // namespace

std::optional<HouseList> parseHouseList(std::string_view body, const std::string& mediaBase, std::string& why) {
    if (body.size() > kMaxListBytes) {
        why = "the advert list is too large";
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    const json root = json::parse(body, nullptr, false);
    if (!root.is_object()) {
        why = "the advert list is not readable";
        return std::nullopt;
    }
    HouseList list;
    for (const char* name : {placement::Video, placement::RewardedVideo, placement::Banner, placement::Interstitial,
                             placement::Rewarded}) {
        auto it = root.find(name);
        if (it == root.end() || !it->is_array()) continue;
        // Creates the placement even if none of its entries turns out usable, so callers must
        // check for an empty vector as well as a missing key.
        auto& adverts = list[name];
        for (const json& entry : *it) {
            // Counts accepted entries only: with 10 entries, 3 of them unusable, the other 7 are
            // all kept.
            if (adverts.size() == kMaxAdvertsPerPlacement) break;
            if (auto ad = readEntry(entry, mediaBase)) adverts.push_back(std::move(*ad));
        }
    }
    return list;
}

HouseAdverts::HouseAdverts(std::shared_ptr<http::HttpClient> http, std::string listUrl,
                           std::weak_ptr<engine::MainQueue> queue)
    : http_(std::move(http)), listUrl_(std::move(listUrl)), queue_(std::move(queue)) {
    // Keeps everything up to the last slash, so "media/house-ads" gives "media/". Without a slash
    // the base stays empty and plain file names are refused.
    if (auto slash = listUrl_.rfind('/'); slash != std::string::npos) mediaBase_ = listUrl_.substr(0, slash + 1);
}

std::string HouseAdverts::listUrlFor(const std::string& backendUrl) {
    if (backendUrl.empty()) return {};
    std::string base = backendUrl;
    if (!base.ends_with('/')) base.push_back('/');
    return base + "media/house-ads";
}

// Once the queue is gone the work is dropped, and its callback with it.
void HouseAdverts::later(std::function<void()> work) {
    if (auto q = queue_.lock()) q->post(std::move(work));
}

void HouseAdverts::fetchList(ListDone done) {
    if (listUrl_.empty()) return later([done] { done(false, {}, "no advert server is configured"); });
    // Tied to this object's lifetime because the reply may come after it has gone; done carries
    // its own owner's.
    engine::Callback<void(http::HttpResponse)> arrived(*this, [this, done](http::HttpResponse r) {
        if (!r.transportOk || r.status != 200)
            return done(false, {}, r.error.empty() ? "the advert server did not answer" : r.error);
        std::string why;
        auto list = parseHouseList(r.body, mediaBase_, why);
        if (!list) return done(false, {}, why);
        done(true, std::move(*list), {});
    });
    http_->get(listUrl_, engine::onMainThread(queue_, std::move(arrived)));
}

void HouseAdverts::fetchPicture(const std::string& url, PictureDone done) {
    // The kept picture is copied into the task, so clearing the map before the task runs does no
    // harm. A second request made while the first download is still running finds nothing here and
    // downloads again.
    if (auto it = pictures_.find(url); it != pictures_.end())
        return later([done, picture = it->second] { done(picture, {}); });
    engine::Callback<void(http::HttpResponse)> arrived(*this, [this, url, done](http::HttpResponse r) {
        if (!r.transportOk || r.status != 200)
            return done(nullptr, r.error.empty() ? "the picture could not be downloaded" : r.error);
        if (r.body.size() > kMaxPictureBytes) return done(nullptr, "the picture is too large");
        resources::Sprite picture =
            resources::spriteFromBytes(r.body, "house advert " + url.substr(url.rfind('/') + 1));
        if (!picture) return done(nullptr, "the download is not a picture");
        // The whole store is emptied once it holds 32 pictures, which bounds its memory without
        // tracking use.
        if (pictures_.size() >= kMaxKeptPictures) pictures_.clear();
        pictures_[url] = picture;
        done(std::move(picture), {});
    });
    http_->get(url, engine::onMainThread(queue_, std::move(arrived)));
}

// Stores the next turn and applies the modulo on reading, so the index stays in range when the
// list changes size. With 3 adverts it gives 0, 1, 2, 0; if the list shrinks to 2 after index 2,
// the stored 3 gives 1. A count of 0 also returns 0, so callers must rule out an empty list first.
std::size_t HouseAdverts::nextIndex(const std::string& placement, std::size_t count) {
    if (count == 0) return 0;
    std::size_t& turn = turns_[placement];
    const std::size_t index = turn % count;
    turn = index + 1;
    return index;
}

} // namespace talvine::ads
