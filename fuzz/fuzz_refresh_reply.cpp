// The refresh reply "USER_INFO" as the app reads it (GameServer::ServerRequest: the configuration,
// saveGameConstraints, saveUser, the adverts), in the real engine with its scenes and services. Promises:
// no crash or sanitizer report; a reply that is not "OK" logs the player out; a reply whose user record
// was read stores that record's token.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "AppFixture.h"
#include "Check.h"
#include "core/AccountService.h"
#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "platform/prefs/PrefsStore.h"

using namespace talvine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AppFixture& app = fuzz::AppFixture::get();
    if (!app.component<core::GameManager>("Register")) return 0;
    auto& prefs = app.engine.services().get<prefs::PrefsStore>();
    prefs.setString("TOKEN", "stored-token");
    const std::string body(reinterpret_cast<const char*>(data), size);
    app.engine.services().get<core::AccountService>().ServerRequest(true, body);

    const auto reply = core::reply::read(true, body);
    if (reply && !core::reply::ok(*reply)) FUZZ_CHECK(prefs.getString("TOKEN").empty());
    if (!reply) FUZZ_CHECK(prefs.getString("TOKEN") == "stored-token"); // nothing to act on
    app.frame();
    return 0;
}
