/*
 * Serves the web version's files from one folder, along with a settings document built from the
 * configuration. Each request takes one configuration snapshot and derives the security policy
 * from it, then goes to the redirect, the settings or a file on disk. The arena's address and the
 * sign-in origins enter the policy only when they match strict patterns, because they are
 * configuration text placed in a header.
 */
#include "backend/PlayFiles.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/Replies.h"
#include "backend/ServiceSettings.h"
#include "common/ConfigStore.h"

namespace talvine::backend {

namespace {

struct Kind {
    std::string_view extension;
    std::string_view contentType;
};
// Only names with these endings are served. .gz is not among them, so app.js.gz cannot be asked
// for by name and is reached only through app.js.
constexpr std::array kKinds{
    Kind{".html", "text/html; charset=utf-8"}, Kind{".js", "text/javascript; charset=utf-8"},
    Kind{".wasm", "application/wasm"},         Kind{".data", "application/octet-stream"},
    Kind{".css", "text/css; charset=utf-8"},   Kind{".png", "image/png"},
};
// 64 MiB, a file of exactly that size included. get reads the whole file into memory, so this
// bounds what one reply can take.
constexpr std::size_t kMaxFile = 64u << 20;

const Kind* kindOf(const std::string& name) {
    for (const Kind& k : kKinds)
        if (name.ends_with(k.extension)) return &k;
    return nullptr;
}

// A port may be written as "9000" or 9000 and gives the same text. A missing key or another type
// gives an empty string, which the policy's patterns refuse, so the arena is left out.
std::string configText(const nlohmann::json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

void addPageHeaders(HttpReply& r, const std::string& policy) {
    r.headers.emplace_back("Content-Security-Policy", policy);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    // The page keeps its link to the payment tab it opens.
    r.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin-allow-popups");
}

// scheme://host[:port] of an http(s) address, or "" when it is not one that can stand in a policy.
std::string originOf(const std::string& address) {
    // Group 1 is the origin; a path may follow and is dropped. Spaces, semicolons, commas and
    // single quotes are refused in the path, and a query directly after the host does not match at
    // all.
    static const std::regex origin(
        "(https?://(?:[A-Za-z0-9.-]{1,253}|\\[[0-9A-Fa-f:.]{2,45}\\])(?::[0-9]{1,5})?)(?:/[^\\s;,']*)?");
    std::smatch m;
    // The length is tested first, so that overlong text never reaches the regex.
    if (address.size() > 2048 || !std::regex_match(address, m, origin)) return {};
    return m[1].str();
}

// Where the page signs in: the issuer's origin (its discovery document), and the origins the operator
// names in "play.connect_origins" (an issuer's token endpoint lives on another, as Google's does).
std::vector<std::string> signInOrigins(const nlohmann::json& config) {
    std::vector<std::string> out;
    const auto google = GoogleSignInSettings::from(config);
    const nlohmann::json& issuer =
        google.issuer.is_array() && !google.issuer.empty() ? google.issuer[0] : google.issuer;
    // Without a client id the settings offer no Google sign-in, so the issuer gets no place in the
    // policy either.
    if (issuer.is_string() && !google.clientId.empty())
        if (auto o = originOf(issuer.get<std::string>()); !o.empty()) out.push_back(std::move(o));
    // The list stops at eight origins, the issuer's included, which bounds the header. Entries
    // that are not valid origins are skipped without using up a place.
    const auto& more = PlaySettings::from(config).connectOrigins;
    if (more.is_array())
        for (const auto& m : more)
            if (m.is_string() && out.size() < 8)
                if (auto o = originOf(m.get<std::string>()); !o.empty()) out.push_back(std::move(o));
    return out;
}

HttpReply notFound() {
    return jsonReply(404, notOk("Not found."));
}

} // namespace

std::string PlayFiles::contentSecurityPolicy(const std::string& arenaHost, const std::string& arenaPort,
                                             const std::vector<std::string>& moreOrigins) {
    static const std::regex host("[A-Za-z0-9.-]{1,253}|\\[[0-9A-Fa-f:.]{2,45}\\]");
    static const std::regex port("[0-9]{1,5}");
    std::string connect = "'self'";
    // Host and port must both match in full, or neither is used. Port 9000 adds the host with
    // :9000 twice, once for ws and once for wss.
    if (std::regex_match(arenaHost, host) && std::regex_match(arenaPort, port))
        connect += " ws://" + arenaHost + ":" + arenaPort + " wss://" + arenaHost + ":" + arenaPort;
    // These are added as they are, so the caller must pass plain origins, as signInOrigins does.
    for (const auto& o : moreOrigins) connect += " " + o;
    // Under such a policy a browser compiles WebAssembly only with 'wasm-unsafe-eval'. connect-src
    // is the one directive that varies.
    return "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
           "font-src 'self'; media-src 'self' blob:; connect-src " +
           connect + "; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

HttpReply PlayFiles::settings(const nlohmann::json& config) {
    // The app's settings file keys (app/platform/settings/Settings.h); the backend's address is the page's own.
    nlohmann::json out = {{"api_key", apiKey_}};
    // Google sign-in against the issuer the backend verifies (the first, when it names several).
    const auto google = GoogleSignInSettings::from(config);
    // This has to be the same choice as in signInOrigins, or the page would be told of an issuer
    // that its policy blocks.
    const nlohmann::json& issuer =
        google.issuer.is_array() && !google.issuer.empty() ? google.issuer[0] : google.issuer;
    // Issuer and client id go out together or not at all.
    if (issuer.is_string() && !issuer.get<std::string>().empty() && !google.clientId.empty()) {
        out["google_issuer"] = issuer;
        out["google_web_client_id"] = google.clientId;
    }
    HttpReply r;
    r.body = out.dump();
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

HttpReply PlayFiles::get(const HttpRequest& request, const std::string& path) {
    auto snap = config_.snapshot();
    const std::string policy = contentSecurityPolicy(configText(*snap.root, "IP_ADDRESS"),
                                                     configText(*snap.root, "PORT"), signInOrigins(*snap.root));
    if (path == "/play") { // the page's files are relative to the folder
        HttpReply r;
        r.status = 308;
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplace_back("Location", "/play/");
        return r;
    }
    // "/play/app.js" becomes "app.js". substr throws on a path shorter than the prefix, so "/play"
    // has to be dealt with before this.
    std::string name = path.substr(std::string_view("/play/").size());
    if (name.empty()) name = "index.html";
    const std::string dir = PlaySettings::from(*snap.root).dir;
    // One or two extensions are allowed, so "game.worker.js" passes. With no slash and no leading
    // dot, a name cannot point outside the folder or into a subfolder.
    static const std::regex allowed("[A-Za-z0-9][A-Za-z0-9_-]{0,63}(\\.[A-Za-z0-9]{1,8}){1,2}");
    if (dir.empty()) {
        HttpReply r = jsonReply(404, notOk("The web version is not installed on this server (play.dir)."));
        return r;
    }
    // Answered before the folder is looked at, so a settings.json lying there is never sent.
    if (name == "settings.json") {
        HttpReply r = settings(*snap.root);
        addPageHeaders(r, policy);
        return r;
    }
    const Kind* kind = kindOf(name);
    if (!kind || !std::regex_match(name, allowed)) return notFound();

    namespace fs = std::filesystem;
    const fs::path plain = fs::path(dir) / name;
    fs::path file = plain;
    const bool gzip = request.acceptEncoding.find("gzip") != std::string::npos;
    // With an error_code the filesystem calls report a failure instead of throwing, and it ends as
    // a 404.
    std::error_code ec;
    if (gzip && fs::is_regular_file(fs::path(dir) / (name + ".gz"), ec)) file = fs::path(dir) / (name + ".gz");
    const bool compressed = file != plain;
    if (!fs::is_regular_file(file, ec)) return notFound();
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxFile) return notFound();
    const auto stamp = fs::last_write_time(file, ec).time_since_epoch().count();
    // Size and write time stand in for the content. A 1200-byte file with stamp 55 gets "1200-55",
    // and a compressed copy with the same figures "1200-55-gz", so the two are never confused.
    const std::string etag =
        "\"" + std::to_string(size) + "-" + std::to_string(stamp) + (compressed ? "-gz" : "") + "\"";

    HttpReply r;
    r.contentType = std::string(kind->contentType);
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.headers.emplace_back("ETag", etag);
    // Tells caches to keep the gzip and the plain reply apart, since both have the same address.
    r.headers.emplace_back("Vary", "Accept-Encoding");
    addPageHeaders(r, policy);
    // Checked after the headers are set, so a 304 carries them too, and before the file is opened.
    if (request.ifNoneMatch == etag) {
        r.status = 304;
        return r;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return notFound();
    r.body.resize(size);
    in.read(r.body.data(), static_cast<std::streamsize>(size));
    // A file that shrank since its size was taken gives fewer bytes; it is refused, or the body
    // would end in zero bytes.
    if (static_cast<std::size_t>(in.gcount()) != size) return notFound();
    // The content type stays that of the plain name, and this header tells the browser to unpack
    // the body first.
    if (compressed) r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
}

} // namespace talvine::backend
