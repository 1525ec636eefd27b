// The replies of login, registration and the one-time password as their panels read them
// (LoginScript::getResponse for "LOGIN" and "LOGIN_GOOGLE", Register::userExistResponse for "USER_EXIST"
// and Register::ServerRequest for the login after registration, OTPManager::sendOTP for "OTP" and
// getOtpNumber for "VERIFY_OTP"), in the real "Register" scene. The first byte picks the reader.
// Promises: no crash or sanitizer report; a reply that is not "OK" stores no login token.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "AppFixture.h"
#include "Check.h"
#include "account/LoginScript.h"
#include "account/OTPManager.h"
#include "account/Register.h"
#include "core/BackendReply.h"
#include "platform/prefs/PrefsStore.h"

using namespace talvine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::AppFixture& app = fuzz::AppFixture::get();
    auto* login = app.component<account::LoginScript>("Register");
    auto* registration = app.component<account::Register>("Register");
    auto* otp = app.component<account::OTPManager>("Register");
    if (!login || !registration || !otp) return 0;
    auto& prefs = app.engine.services().get<prefs::PrefsStore>();
    prefs.setString("TOKEN", "stored-token");

    const bool status = (data[0] & 0x80) == 0; // the transport failed otherwise
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0:
        login->getResponse(status, body);
        break;
    case 1:
        registration->userExistResponse(status, body);
        break;
    case 2:
        registration->ServerRequest(status, body);
        break;
    case 3:
        otp->sendOTP(status, body);
        break;
    default:
        otp->getOtpNumber(status, body);
        break;
    }
    const auto reply = core::reply::read(status, body);
    if (!reply || !core::reply::ok(*reply)) FUZZ_CHECK(prefs.getString("TOKEN") == "stored-token");
    app.frame();
    return 0;
}
