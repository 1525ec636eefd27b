#pragma once
// Pictures the configuration's advert list may point at, served from the folder "media.dir".
#include "backend/HttpMessage.h"

#include <string>

namespace talvine::server {
class ConfigStore;
} // namespace talvine::server

namespace talvine::backend {

class MediaFiles {
public:
    explicit MediaFiles(server::ConfigStore& config) : config_(config) {}
    // GET media/NAME: only plain file names with a picture ending, so nothing outside the folder is reached.
    HttpReply get(const std::string& name);

private:
    server::ConfigStore& config_;
};

} // namespace talvine::backend
