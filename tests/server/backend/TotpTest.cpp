// One-time codes against RFC 6238's own table, and the base32 the authenticator apps read.
#include "backend/Totp.h"

#include <gtest/gtest.h>

namespace totp = talvine::backend::totp;

namespace {

const std::string kRfcSecret = "12345678901234567890"; // the RFC's SHA-1 key

TEST(Totp, CodesOfTheRfcTableAndTheStepsEitherSide) {
    // The RFC's eight digits, of which an app shows the last six.
    const std::pair<std::int64_t, const char*> table[] = {{59, "287082"},         {1111111109, "081804"},
                                                          {1111111111, "050471"}, {1234567890, "005924"},
                                                          {2000000000, "279037"}, {20000000000, "353130"}};
    for (const auto& [at, digits] : table) {
        EXPECT_EQ(totp::code(kRfcSecret, totp::stepAt(at)), digits) << at;
        EXPECT_EQ(totp::matchingStep(kRfcSecret, digits, at), totp::stepAt(at));
        // A phone one step ahead or behind still signs in; two steps off does not.
        EXPECT_EQ(totp::matchingStep(kRfcSecret, digits, at + 30), totp::stepAt(at));
        EXPECT_EQ(totp::matchingStep(kRfcSecret, digits, at - 30), totp::stepAt(at));
        EXPECT_EQ(totp::matchingStep(kRfcSecret, digits, at + 60), std::nullopt);
    }
    for (const char* typed : {"", "28708", "2870822", "abcdef", "287083"})
        EXPECT_EQ(totp::matchingStep(kRfcSecret, typed, 59), std::nullopt) << typed;
}

TEST(Totp, Base32RoundTripAndWhatTheAppsPrint) {
    EXPECT_EQ(totp::base32Encode(kRfcSecret), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    EXPECT_EQ(totp::base32Encode("f"), "MY");
    EXPECT_EQ(totp::base32Encode("foobar"), "MZXW6YTBOI");
    EXPECT_EQ(totp::base32Decode("mzxw 6ytb oi=="), "foobar");
    EXPECT_EQ(totp::base32Decode("MZXW1"), std::nullopt);
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(totp::base32Decode(totp::base32Encode(bytes)), bytes);
    EXPECT_EQ(totp::provisioningUri("Talvine console", "ana", kRfcSecret),
              "otpauth://totp/Talvine%20console:ana?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Talvine%20console"
              "&algorithm=SHA1&digits=6&period=30");
}

} // namespace
