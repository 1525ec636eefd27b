// The house-advert list (ads::parseHouseList), fetched from the backend's media folder by both advert
// services. Promises: a list or a reason; at most kMaxAdvertsPerPlacement adverts a placement, each with a
// web address or a plain file name under the media folder as its picture, a link that is a web address or
// none, and its numbers within their limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Check.h"
#include "platform/desktop/ads/HouseAdverts.h"

using namespace talvine::ads;

namespace {

bool web(const std::string& s) {
    return s.starts_with("https://") || s.starts_with("http://");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string base = "http://127.0.0.1:8080/public/V0.5/media/";
    std::string why;
    const auto list = parseHouseList(body, base, why);
    if (!list) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    for (const auto& [placement, adverts] : *list) {
        FUZZ_CHECK(adverts.size() <= kMaxAdvertsPerPlacement);
        for (const auto& ad : adverts) {
            FUZZ_CHECK(web(ad.image));
            if (ad.image.starts_with(base)) FUZZ_CHECK(ad.image.find("..", base.size()) == std::string::npos);
            FUZZ_CHECK(ad.link.empty() || web(ad.link));
            FUZZ_CHECK(ad.seconds >= 0 && ad.seconds <= kMaxAdvertSeconds);
            FUZZ_CHECK(!ad.reward.type.empty());
        }
    }
    return 0;
}
