// The local sign-in issuer's token endpoint through the service's router (no sockets).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "BackendProcess.h"
#include "LiveService.h"
#include "TestStore.h"
#include "backend/Defaults.h"
#include "backend/Rs256.h"
#include "backend/Service.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/ServerClock.h"
#include "protocol/FormCodec.h"

using nlohmann::json;
namespace fs = std::filesystem;
using namespace talvine;

namespace {

// Sends requests straight to the service with handleNow, so a test gets each reply as a return
// value. Members are built in the order they are declared at the bottom of the class: the folder,
// its config.json, the configuration that reads it, then the store and the service. Keep service_
// last, because it is given the store, configuration, messages and clock declared above it.
class IssuerToken : public ::testing::Test {
protected:
    IssuerToken()
        : dir_(fs::temp_directory_path() / ("talvine-issuer-" + server::crypto::randomHex(6))), made_(prepare(dir_)),
          config_(backend::defaultConfig(), "", (dir_ / "config.json").string()), store_(dir_, 2),
          service_(*store_, config_, sms_, clock_,
                   {test::kApiKey, "", "pepper", "", (dir_ / "local-issuer-key.pem").string()}) {}
    // Returns a value only so that it can initialise made_, which puts the writing of config.json
    // between dir_ and config_. The stream is a temporary, closed at the end of its statement, so
    // the text is on disk before config_ opens it.
    static bool prepare(const fs::path& dir) {
        fs::create_directories(dir);
        std::ofstream(dir / "config.json")
            << R"({"google":{"local_issuer":"http://127.0.0.1:9/issuer","client_id":"app"}})";
        return true;
    }
    ~IssuerToken() override { fs::remove_all(dir_); }

    backend::HttpReply call(const std::string& method, const std::string& target, const std::string& body = "") {
        backend::HttpRequest r;
        r.method = method;
        r.target = target;
        r.body = body;
        r.clientAddress = "127.0.0.1";
        return service_.handleNow(r);
    }
    // A refresh token around claims, signed with the issuer's own key.
    std::string signedToken(const std::string& claims) {
        EXPECT_EQ(call("GET", "/issuer/jwks").status, 200); // makes the key
        // The same path is handed to service_ among its secrets, so a token signed here carries
        // the issuer's own signature. The file exists only after the request above.
        FILE* f = std::fopen((dir_ / "local-issuer-key.pem").c_str(), "r");
        EVP_PKEY* key = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        EXPECT_NE(key, nullptr);
        // The signed text is header and claims, each base64url encoded and joined by a dot. Claims
        // stay raw text, so a test can pass values of any kind.
        const std::string part =
            server::crypto::base64UrlEncode(R"({"alg":"RS256"})") + "." + server::crypto::base64UrlEncode(claims);
        // EXPECT_NE records a missing key but does not stop the function, so signing is skipped on
        // null; EVP_PKEY_free accepts null.
        const std::string sig = key ? backend::signRs256(key, part) : std::string();
        EVP_PKEY_free(key);
        return part + "." + server::crypto::base64UrlEncode(sig);
    }
    // The client_id matches the one in config.json, which leaves the token as the only thing that
    // varies between calls.
    backend::HttpReply refresh(const std::string& token) {
        return call(
            "POST", "/issuer/token",
            protocol::formEncode({{"grant_type", "refresh_token"}, {"client_id", "app"}, {"refresh_token", token}}));
    }

    fs::path dir_;
    bool made_;
    server::ManualClock clock_;
    test::KeptMessages sms_;
    server::ConfigStore config_;
    test::TestStore store_;
    backend::Service service_;
};

TEST_F(IssuerToken, ASignedRefreshTokenOfOursGivesAnIdToken) {
    auto r = refresh(signedToken(
        R"({"typ":"refresh","iss":"http://127.0.0.1:9/issuer","aud":"app","name":"N","email":"n@example.org"})"));
    ASSERT_EQ(r.status, 200);
    EXPECT_FALSE(json::parse(r.body)["id_token"].get<std::string>().empty());
    // Three dotted parts, as in a real token, but nothing in them was signed by the issuer.
    EXPECT_EQ(refresh("a.b.c").status, 400);
}

// Found by fuzz_issuer_token: claims of the wrong kind ({"typ": 2}) in a token with a good signature made
// the endpoint fail inside (500) instead of refusing the grant.
TEST_F(IssuerToken, ClaimsOfTheWrongKindAreRefusedAsAnInvalidGrant) {
    // Each case moves the fault one claim further: typ is a number, then typ is right and iss is a
    // list, then both are right and aud is an object.
    for (const char* claims : {R"({"typ": 2})", R"({"typ":"refresh","iss":["x"],"aud":"app"})",
                               R"({"typ":"refresh","iss":"http://127.0.0.1:9/issuer","aud":{"a":1}})"}) {
        auto r = refresh(signedToken(claims));
        EXPECT_EQ(r.status, 400) << claims;
        EXPECT_EQ(json::parse(r.body)["error"], "invalid_grant") << claims;
    }
    // Texts of the wrong kind in an otherwise good token are left empty, not thrown.
    auto r = refresh(signedToken(
        R"({"typ":"refresh","iss":"http://127.0.0.1:9/issuer","aud":"app","name":5,"email":"n@example.org"})"));
    EXPECT_EQ(r.status, 200);
}

} // namespace
