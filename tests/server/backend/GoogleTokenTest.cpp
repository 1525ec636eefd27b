// Google login against ID tokens signed by a key pair made here, published in a JWKS file.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "BackendProcess.h"
#include "backend/GoogleAuth.h"
#include "backend/Rs256.h"
#include "common/Crypto.h"

using nlohmann::json;
using talvine::test::BackendProcess;
namespace crypto = talvine::server::crypto;
namespace fs = std::filesystem;

namespace {

// The fixture puts both constants into the backend's settings as well as into the claims, so they
// match by construction. The raw string in the last test spells both values out again and has to
// change with them.
const char* kIssuer = "https://accounts.google.com";
const char* kClient = "1234-test.apps.googleusercontent.com";

// Owns its key and frees it in the destructor. An implicit copy would share the pointer and free
// it twice, so pass a pair by reference.
struct KeyPair {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ~KeyPair() { EVP_PKEY_free(key); }
    json jwk(const std::string& kid) const {
        auto part = [&](const char* name) {
            // Starting from null makes OpenSSL allocate the number, which is why it is freed
            // below. BN_num_bytes gives the shortest length, so the big-endian bytes carry no
            // leading zero: the exponent 65537 becomes 01 00 01, written "AQAB".
            BIGNUM* bn = nullptr;
            EVP_PKEY_get_bn_param(key, name, &bn);
            std::string bytes(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
            BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
            BN_free(bn);
            return crypto::base64UrlEncode(bytes);
        };
        return {{"kty", "RSA"},
                {"kid", kid},
                {"alg", "RS256"},
                {"use", "sig"},
                {"n", part(OSSL_PKEY_PARAM_RSA_N)},
                {"e", part(OSSL_PKEY_PARAM_RSA_E)}};
    }
    std::string sign(const std::string& data) const { return talvine::backend::signRs256(key, data); }
};

std::int64_t now() {
    return std::time(nullptr);
}

// A set that passes every check: issued ten seconds ago, good for an hour. Tests copy it and spoil
// one member.
json claims(const std::string& email = "asha@example.com") {
    return {{"iss", kIssuer},         {"aud", kClient},   {"sub", "1100220033"}, {"email", email},
            {"email_verified", true}, {"name", "Asha G"}, {"iat", now() - 10},   {"exp", now() + 3600}};
}

// kid and alg are only what the header says. The signature is RS256 by the given key whatever they
// are, which lets a test name a key that did not sign or claim HS256.
std::string jwt(const KeyPair& k, const json& body, const std::string& kid = "k1", const std::string& alg = "RS256") {
    std::string signedPart = crypto::base64UrlEncode(json{{"alg", alg}, {"kid", kid}, {"typ", "JWT"}}.dump()) + "." +
                             crypto::base64UrlEncode(body.dump());
    return signedPart + "." + crypto::base64UrlEncode(k.sign(signedPart));
}

class GoogleLogin : public ::testing::Test {
protected:
    // One random name per test process. Each test's constructor writes the file afresh with its
    // own keys.
    static fs::path jwksFile() {
        static fs::path p = fs::temp_directory_path() / ("talvine-jwks-" + crypto::randomHex(6) + ".json");
        return p;
    }
    GoogleLogin()
        : written_(write()), b_(json{{"google",
                                      {{"issuer", json::array({kIssuer, "accounts.google.com"})},
                                       {"client_id", kClient},
                                       {"jwks_file", jwksFile().string()}}}}) {}
    ~GoogleLogin() override { fs::remove(jwksFile()); }
    bool write() {
        crypto::init();
        // The signing key comes second, so taking the first published key would fail the valid
        // logins. stranger_ is left out: its signatures match nothing in the file.
        std::ofstream(jwksFile()) << json{{"keys", {other_.jwk("k0"), key_.jwk("k1")}}}.dump();
        return true;
    }
    // The e-mail here is the form's field, separate from the one in the token's claims, so a test
    // can make the two differ.
    json login(const std::string& idToken, const std::string& email = "asha@example.com") {
        return b_.action("LOGIN_GOOGLE",
                         {{"email", email}, {"name", "Asha"}, {"login_type", "1"}, {"id_token", idToken}});
    }

    KeyPair key_, other_, stranger_;
    // Holds nothing of use; its initialiser calls write(). Members are built in declaration order,
    // so it must stay after the keys, which write() reads, and before b_, which is given the
    // file's path.
    bool written_;
    BackendProcess b_;
};

TEST_F(GoogleLogin, AValidTokenLogsInAndCreatesTheAccountOnce) {
    auto first = login(jwt(key_, claims()));
    ASSERT_EQ(first["status"], "OK") << first.dump();
    const json& rec = first["data"][0];
    std::string token = rec["token"];
    EXPECT_EQ(rec["email"], "asha@example.com");
    // The form's name is kept, not the token's "Asha G".
    EXPECT_EQ(rec["name"], "Asha");
    // The form's e-mail differs from the claim only in case, and must lead to the same account.
    auto again = login(jwt(key_, claims()), "ASHA@example.com");
    ASSERT_EQ(again["status"], "OK");
    EXPECT_EQ(again["data"][0]["id"], rec["id"]);
    auto info = b_.action("USER_INFO", {{"token", token}}, token);
    ASSERT_EQ(info["status"], "OK");
    EXPECT_EQ(info["data"]["user"][0]["email"], "asha@example.com");
    EXPECT_EQ(info["data"]["user"][0]["mobile"], "");
}

TEST_F(GoogleLogin, TokensThatDoNotVerifyAreRefused) {
    json wrongAud = claims(), wrongIss = claims(), expired = claims(), unverified = claims(), noSub = claims();
    wrongAud["aud"] = "someone-else";
    wrongIss["iss"] = "https://evil.example";
    expired["exp"] = now() - 3600;
    unverified["email_verified"] = false;
    noSub.erase("sub");
    std::string good = jwt(key_, claims());
    std::string tampered = good;
    // Changes the fifth character of the claims part, to 'B' if it was 'A' and otherwise to 'A',
    // so it always differs while the signature stays the old one.
    tampered[good.find('.') + 5] = tampered[good.find('.') + 5] == 'A' ? 'B' : 'A';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"wrong audience", jwt(key_, wrongAud)},
        {"wrong issuer", jwt(key_, wrongIss)},
        {"expired", jwt(key_, expired)},
        {"e-mail not verified", jwt(key_, unverified)},
        {"no subject", jwt(key_, noSub)},
        {"signed by an unknown key", jwt(stranger_, claims())},
        {"signed by another published key under this kid", jwt(other_, claims(), "k1")},
        {"unknown kid", jwt(key_, claims(), "k9")},
        {"HS256 header", jwt(key_, claims(), "k1", "HS256")},
        {"tampered claims", tampered},
        {"not a JWT", "abc"},
        {"empty", ""},
        {"garbage parts", "a.b.c"},
    };
    for (const auto& [what, token] : cases) EXPECT_EQ(login(token)["status"], "NOT_OK") << what;
    // The token itself is valid; only the form's e-mail disagrees with it.
    EXPECT_EQ(login(good, "someone@example.com")["status"], "NOT_OK") << "another e-mail than the token's";
}

TEST(GoogleLoginOff, WithoutAnIssuerTheServiceSaysSo) {
    BackendProcess b;
    auto r = b.action("LOGIN_GOOGLE", {{"email", "a@b.c"}, {"name", "A"}, {"login_type", "1"}, {"id_token", "x.y.z"}});
    EXPECT_EQ(r["status"], "NOT_OK");
    EXPECT_FALSE(r["message"].get<std::string>().empty());
}

} // namespace

namespace {

// Found by fuzz_google_jwt: members of another kind than text ("alg": 5 before any signature check, "sub": 1
// in a signed token) threw a JSON type error out of the check, and a huge "exp" (1e300) was converted to int64
// (undefined); each is a reason now.
TEST(GoogleIdToken, MembersOfTheWrongKindAndHugeTimesAreReasonsNotFailures) {
    KeyPair pair;
    const fs::path jwks = fs::temp_directory_path() / ("talvine-jwks-" + crypto::randomHex(6) + ".json");
    std::ofstream(jwks) << json{{"keys", {pair.jwk("k1")}}}.dump();
    talvine::backend::GoogleSettings settings;
    settings.issuers = {kIssuer};
    settings.clientId = kClient;
    settings.jwksFile = jwks.string();
    // Takes header and claims as raw text, since jwt() can only write a text alg and kid. The
    // result is properly signed, so a refusal comes from the members.
    auto token = [&](const std::string& header, const std::string& claims) {
        const std::string part = crypto::base64UrlEncode(header) + "." + crypto::base64UrlEncode(claims);
        return part + "." + crypto::base64UrlEncode(pair.sign(part));
    };
    const std::string good = R"("iss":"https://accounts.google.com","aud":"1234-test.apps.googleusercontent.com")";
    // A fixed time passed to the verifier: 1700003600 below is one hour later, whatever the real
    // clock says.
    const std::int64_t t = 1'700'000'000;
    // Returns the reason for refusal, empty when the token is accepted.
    auto verify = [&](const std::string& idToken) {
        talvine::backend::GoogleIdentity id;
        return talvine::backend::verifyGoogleIdToken(idToken, settings, t, id);
    };
    const std::string kid = R"({"alg":"RS256","kid":"k1"})";
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":"1","email":"a@b.c","exp":1700003600})")), "");
    EXPECT_EQ(verify(token(R"({"alg":5})", "{}")), "unsupported algorithm");
    // A numeric kid does not stop the check; the empty claims then fail on the issuer.
    EXPECT_EQ(verify(token(R"({"alg":"RS256","kid":7})", "{}")), "wrong issuer");
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":1,"email":"a@b.c","exp":1700003600})")),
              "subject or e-mail missing");
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":"1","email":"a@b.c","exp":1e300})")), "");
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":"1","email":"a@b.c","exp":-1e300})")), "expired");
    // The largest int64: adding any leeway to it directly would overflow.
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":"1","email":"a@b.c","exp":9223372036854775807})")), "");
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":"1","email":"a@b.c","exp":1700003600,"iat":1e300})")),
              "issued in the future");
    // verify captures settings by reference, so this reaches the next call. The token ended
    // 100,000,000 seconds before t, a gap this leeway would cover if taken at face value, yet it
    // still counts as expired.
    settings.leewaySeconds = INT64_MAX;
    EXPECT_EQ(verify(token(kid, "{" + good + R"(,"sub":"1","email":"a@b.c","exp":1600000000})")), "expired");
    fs::remove(jwks);
}

} // namespace
