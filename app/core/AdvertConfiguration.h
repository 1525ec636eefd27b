#pragma once
// The lobby's image adverts as the backend configures them. Written only by the account's refresh
// reader (through AccountService::advertConfiguration); the lobby reads it through
// GameManager::adverts().
#include <string>

#include <nlohmann/json.hpp>

namespace talvine::core {

struct AdvertConfiguration {
    bool Ad_Running = false; // "ads_on" of the configuration, then "status" of "ads"
    nlohmann::json Ad_Data;  // the "ads" object: "status" and the list "ad" of "image" and "link"
    std::string AdURL;       // nothing assigns it: the lobby advert that opens it does nothing
};

} // namespace talvine::core
