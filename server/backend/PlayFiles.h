#pragma once
// The web build's pages at /play/, from the folder "play.dir" (cmake --preset web makes it): plain file
// names of the kinds the build writes, each with its type; the precompressed .gz next to a file when the
// browser takes gzip; an ETag so a page load asks again cheaply (the names carry no version, so nothing is
// cached without asking); a content security policy that lets the page reach its own origin (the API) and
// the arena's address and the Google sign-in's issuer alone. /play/settings.json is made here: what the app in the page
// needs of the backend's settings (its API key, as every copy of the app carries it, and the Google sign-in's issuer
// and client id).
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "backend/HttpMessage.h"

namespace talvine::server {
class ConfigStore;
} // namespace talvine::server

namespace talvine::backend {

class PlayFiles {
public:
    PlayFiles(server::ConfigStore& config, std::string apiKey) : config_(config), apiKey_(std::move(apiKey)) {}
    // GET /play/NAME (path as requested, "/play" or "/play/" being the page).
    HttpReply get(const HttpRequest& request, const std::string& path);
    // The policy for the arena at host:port (nothing of it when either is not a plain host or port), and
    // the sign-in's origins (scheme://host[:port] each).
    static std::string contentSecurityPolicy(const std::string& arenaHost, const std::string& arenaPort,
                                             const std::vector<std::string>& moreOrigins = {});

private:
    HttpReply settings(const nlohmann::json& config);
    server::ConfigStore& config_;
    std::string apiKey_;
};

} // namespace talvine::backend
