#pragma once
// Where no advert network runs (the desktop, the browser), the backend's house adverts stand in for both
// advert services, with one set of frequency caps for both, as a network keeps them for its whole app.
#include <memory>

namespace talvine::engine {
class Engine;
}
namespace talvine::settings {
struct Settings;
}
namespace talvine::http {
class HttpClient;
}

namespace talvine::ads {

// pictures: the client the adverts' list and pictures come through (no reply larger than a picture).
void provideHouseAdverts(engine::Engine& engine, const settings::Settings& settings,
                         std::shared_ptr<http::HttpClient> pictures);

} // namespace talvine::ads
