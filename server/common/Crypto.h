#pragma once
// Small wrappers over libsodium: random values, hashes, constant-time comparison, encodings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvine::server::crypto {

// Throws if libsodium cannot start; safe to call more than once.
void init();

std::string randomBytes(std::size_t n);
// n random bytes as lower-case hex (2n characters).
std::string randomHex(std::size_t n);
// A uniform number in [0, upperExclusive).
std::uint32_t randomBelow(std::uint32_t upperExclusive);

std::string toHex(std::string_view bytes);
std::string sha256Hex(std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// Constant time for equal lengths; different lengths compare unequal without an early exit on content.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Base64url without padding (as in JSON Web Tokens); nullopt when the text is not valid.
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string base64UrlEncode(std::string_view bytes);

// A secret kept in a store: sealed (XSalsa20-Poly1305, a fresh nonce each time) under a key made from
// keyText, as hex. unseal gives nullopt for text not sealed under that key or changed since.
std::string seal(std::string_view keyText, std::string_view plain);
std::optional<std::string> unseal(std::string_view keyText, std::string_view sealedHex);

// argon2id password hashes in the library's string format.
std::string hashPassword(std::string_view password, unsigned long long opsLimit, std::size_t memLimitBytes);
bool verifyPassword(const std::string& hash, std::string_view password);

} // namespace talvine::server::crypto
