#pragma once
// Pictures the configuration's advert lists may point at, served from the folder "media.dir", and
// the house advert list ("house_ads") the app's advert adapters show in place of an advert network's.
#include <string>

#include "backend/HttpMessage.h"

namespace talvine::server {
class ConfigStore;
} // namespace talvine::server

namespace talvine::backend {

class MediaFiles {
public:
    explicit MediaFiles(server::ConfigStore& config) : config_(config) {}
    // GET media/NAME: only plain file names with a picture ending, so nothing outside the folder is reached;
    // media/house-ads is the house advert list.
    HttpReply get(const std::string& name);
    HttpReply houseAdverts();

private:
    server::ConfigStore& config_;
};

} // namespace talvine::backend
