#include "account/WebRequestManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "core/Greetings.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/settings/Settings.h"
#include "protocol/Actions.h"
#include "protocol/FormCodec.h"

namespace talvine::account {

void WebRequestManager::awake() {
    if (!engine::claimSingleInstance(*this)) return;
    holdUntilDestroyed(engine().services().attach<core::RequestChannel>(*this));
    URL = settings::Settings::current().backendUrl;
    // The analytics service needs no dependency check on this platform: it is ready at once,
    // reported on the main thread like the check's completion would be.
    engine().post(engine::Callback<void()>(*this, [this] { InitializeAnalytics(); }));
}

void WebRequestManager::InitializeAnalytics() {
    analytics::setCollectionEnabled(true);
    log::info("Success");
    analytics::setUserProperty("sign_up_method", "Google");
    analytics::setUserId("uber_user_510");
    analytics::setSessionTimeoutMinutes(30);
    analyticsInitialized = true;
    sendEvent("Open App");
}

void WebRequestManager::sendEvent(const std::string& msg) {
    if (analyticsInitialized) analytics::logEvent(msg);
}

void WebRequestManager::sendEventWithValue(const std::string& msg, const std::string& value) {
    if (analyticsInitialized) analytics::logEvent(msg, {{"value", value}});
}

void WebRequestManager::OnTokenReceived(const std::string&, const std::string& token) {
    if (core::GameManager* gm = core::GameManager::getInstance()) pushRegistration(*gm).FCM_ID = token;
}

std::string WebRequestManager::encodeBody(const Form& form) {
    return protocol::formEncode(form);
}

namespace {

// Forms not yet answered "OK" that keep their keys; more push out the oldest.
constexpr std::size_t kKeptKeys = 16;

bool movesMoney(const Form& form) {
    if (form.empty() || form.front().first != protocol::field::Tag) return false;
    const std::string& tag = form.front().second;
    return tag == protocol::action::MakePaymentRequest || tag == protocol::action::Account ||
           tag == protocol::action::VideoReward;
}

bool hasKey(const Form& form) {
    return std::any_of(form.begin(), form.end(), [](const auto& f) { return f.first == protocol::field::RequestKey; });
}

} // namespace

const std::string& WebRequestManager::keyFor(const std::string& intent) {
    for (const auto& [form, key] : keys_)
        if (form == intent) return key;
    if (keys_.size() >= kKeptKeys) keys_.pop_front();
    keys_.emplace_back(intent, device::Device::newIdentifier()); // 32 hex digits of non-deterministic bits
    return keys_.back().second;
}

void WebRequestManager::accepted(const std::string& intent) {
    std::erase_if(keys_, [&](const auto& k) { return k.first == intent; });
}

void WebRequestManager::startRequest(Form form, RequestData requestedData) {
    log::info("Request");
    std::string intent;
    if (movesMoney(form) && !hasKey(form)) {
        intent = encodeBody(form);
        form.emplace_back(std::string(protocol::field::RequestKey), keyFor(intent));
    }
    core::GameManager* gm = core::GameManager::getInstance();
    form.emplace_back("key", settings::Settings::current().apiKey);
    form.emplace_back("gameVersion", device::Device::appVersion());
    form.emplace_back("device", device::Device::uniqueIdentifier());
    form.emplace_back("token", service<prefs::PrefsStore>().getString("TOKEN"));
    form.emplace_back("fcm", gm ? gm->pushRegistration().FCM_ID : std::string());
    startRoutine(start1(std::move(form), std::move(requestedData), std::move(intent)));
}

engine::Routine WebRequestManager::start1(Form form, RequestData requestedData, std::string intent) {
    engine::Pending<http::HttpResponse> reply;
    service<http::HttpClient>().post(
        URL, encodeBody(form),
        engine::onMainThread(engine().mainQueue(),
                             engine::Callback<void(http::HttpResponse)>(
                                 *this, [reply](http::HttpResponse r) { reply.set(std::move(r)); })));
    http::HttpResponse response = co_await reply;

    if (!response.transportOk || response.status >= 400) {
        const std::string error =
            response.error.empty() ? "HTTP status " + std::to_string(response.status) : response.error;
        log::error(error);
        const bool wasOffline = offline_;
        requestedData(false, error);
        offline_ = true;
        if (!staysOffline(wasOffline)) engine().loadSceneAsync("Offline");
        co_return;
    }
    offline_ = false;
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (!body.is_object() || !body.contains("status")) {
        log::error("The backend's reply couldn't be read");
        co_return;
    }
    if (!intent.empty() && body["status"] == protocol::status::Ok) accepted(intent);
    if (body["status"] == "NOT_VALID") {
        core::greetings::clearAllButGreetings(service<prefs::PrefsStore>());
        log::info("Delete Token");
        engine().loadScene("Register");
        co_return;
    }
    requestedData(true, response.body);
}

bool WebRequestManager::staysOffline(bool wasOffline) const {
    // The rule brings an online app to the offline screen. An online match is the game server's, not
    // the backend's: its board stays (leaving it would lose the game) until the player leaves it, when
    // the lobby's refresh finds the backend gone. An app that was offline already stays where it is
    // when that place needs no server: the offline screen itself (reloading it would reset it), or a
    // game on this device (its result panel would be thrown away).
    const std::string scene = engine().activeSceneName();
    const core::GameManager* gm = core::GameManager::getInstance();
    if (scene == "Board" && gm && gm->match().Multiplayer) return true;
    if (!wasOffline) return false;
    if (scene == "Offline") return true;
    return scene == "Board" && gm;
}

} // namespace talvine::account
