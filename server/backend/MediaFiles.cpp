/*
 * Answers requests for pictures and for the house advert list, taking a fresh configuration
 * snapshot for each, so a changed setting counts from the next request. get sends the list's name
 * to houseAdverts first, since that name has no picture ending and would fail the pattern; its
 * refusals share one 404 text.
 */
#include "backend/MediaFiles.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include "backend/Replies.h"
#include "backend/ServiceSettings.h"
#include "common/ConfigStore.h"

namespace talvine::backend {

HttpReply MediaFiles::houseAdverts() {
    auto snap = config_.snapshot();
    auto it = snap.root->find("house_ads");
    HttpReply r;
    // A missing or non-object setting becomes an empty object, so the app can parse the body
    // either way.
    r.body = it != snap.root->end() && it->is_object() ? it->dump() : "{}";
    r.headers.emplace_back("Cache-Control", "no-store"); // the operator may change it at any time
    return r;
}

HttpReply MediaFiles::get(const std::string& name) {
    if (name == "house-ads") return houseAdverts();
    static const std::regex allowed("[A-Za-z0-9][A-Za-z0-9._-]{0,63}\\.(png|jpg|jpeg)");
    auto snap = config_.snapshot();
    const std::string dir = MediaSettings::from(*snap.root).dir;
    // The pattern alone would let "a..png" through, as its character class includes the dot; hence
    // the separate search for "..".
    if (dir.empty() || !std::regex_match(name, allowed) || name.find("..") != std::string::npos)
        return jsonReply(404, notOk("Not found."));
    std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
    if (!in) return jsonReply(404, notOk("Not found."));
    constexpr std::size_t kMaxPicture = 4 << 20;
    // One byte above the limit is asked for: getting all 4194305 shows the file is too big without
    // measuring it first.
    std::string bytes(kMaxPicture + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxPicture) return jsonReply(404, notOk("Not found."));
    HttpReply r;
    r.contentType = name.ends_with(".png") ? "image/png" : "image/jpeg";
    r.headers.emplace_back("Cache-Control", "max-age=3600");
    r.body = std::move(bytes);
    return r;
}

} // namespace talvine::backend
