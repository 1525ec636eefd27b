// The desktop's check of an ID token's claims before the app trusts it for a login.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/desktop/signin/DesktopSignIn.h"

namespace talvine::signin {
namespace {

std::string base64Url(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

AuthResult check(const std::string& token) {
    AuthResult result;
    int answers = 0;
    DesktopAuth("app-client").SignInWithGoogleIdToken(token, [&](AuthResult r) {
        ++answers;
        result = r;
    });
    EXPECT_EQ(answers, 1);
    return result;
}

TEST(DesktopAuth, AcceptsOnlyCurrentClaimsForThisClient) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string head = base64Url(R"({"alg":"RS256"})");
    auto token = [&](const std::string& claims) { return head + "." + base64Url(claims) + ".c2ln"; };
    EXPECT_TRUE(check(token(R"({"aud":"app-client","exp":)" + std::to_string(now + 600) + "}")).ok);
    EXPECT_FALSE(check(token(R"({"aud":"app-client","exp":)" + std::to_string(now - 600) + "}")).ok);
    EXPECT_FALSE(check(token(R"({"aud":"other","exp":)" + std::to_string(now + 600) + "}")).ok);
    EXPECT_FALSE(check(token(R"({"aud":"app-client","exp":"soon"})")).ok);
    EXPECT_FALSE(check(token("[1,2]")).ok);
}

// Found by fuzz_signin_token: a token whose claims part is empty ("x..y") handed an empty buffer's null
// pointer to the base64 decoder.
TEST(DesktopAuth, ATokenWithAnEmptyClaimsPartIsRefused) {
    for (const std::string token : {"eyJhbGciOiJSUzI1NiJ9..c2ln", "..", "a..", "..b"}) {
        const AuthResult r = check(token);
        EXPECT_FALSE(r.ok) << token;
        EXPECT_EQ(r.errorCode, 17) << token;
    }
}

} // namespace
} // namespace talvine::signin
