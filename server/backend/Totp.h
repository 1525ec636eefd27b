#pragma once
// One-time codes of an authenticator app (RFC 6238 over RFC 4226): HMAC-SHA-1, 30-second steps, six
// digits; the secret as the apps read it, base32 (RFC 4648) without padding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvine::backend::totp {

inline constexpr std::int64_t kStepSeconds = 30;
inline constexpr int kSecretBytes = 20;

std::string base32Encode(std::string_view bytes);
// Upper or lower case, spaces and padding ignored; nullopt for any other character.
std::optional<std::string> base32Decode(std::string_view text);

// The step a moment falls in.
inline std::int64_t stepAt(std::int64_t epochSeconds) {
    return epochSeconds / kStepSeconds;
}
// The six digits for a step.
std::string code(std::string_view secret, std::int64_t step);
// The step within one of now's whose code this is (the code as typed, six digits); nullopt for none.
std::optional<std::int64_t> matchingStep(std::string_view secret, std::string_view typed, std::int64_t now);

// The otpauth:// address an authenticator app reads (often from a QR code) to add the account.
std::string provisioningUri(std::string_view issuer, std::string_view account, std::string_view secret);

} // namespace talvine::backend::totp
