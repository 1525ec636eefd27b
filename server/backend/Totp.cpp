/*
 * Computes and checks six-digit time-based codes, and converts secrets between raw bytes and
 * base32 text. matchingStep calls code for the steps around the current one, and provisioningUri
 * describes the same scheme to an authenticator app. Secrets are raw bytes in both, so base32 text
 * must go through base32Decode first.
 */
#include "backend/Totp.h"

#include <array>
#include <cctype>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/Crypto.h"

namespace talvine::backend::totp {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Percent-encoding of a URI's label and parameter values.
std::string uriEscape(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 128 up shift to a valid digit index: byte 0xC3 becomes %C3.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace

std::string base32Encode(std::string_view bytes) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Older bits may shift out of the top, as only the lowest bits are still unread.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // Leftover bits are padded with zeros on the right, and no = is added: the byte "f" (01100110)
    // gives 01100 and 11000, hence "MY".
    if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
    return out;
}

std::optional<std::string> base32Decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char ch : text) {
        // Spaces and = are skipped wherever they stand, so a secret typed in groups decodes.
        // Leftover bits at the end are dropped, and empty text gives an empty string, not nullopt.
        if (ch == ' ' || ch == '=') continue;
        const auto at = kAlphabet.find(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        if (at == std::string_view::npos) return std::nullopt;
        buffer = (buffer << 5) | static_cast<unsigned>(at);
        bits += 5;
        if (bits >= 8) {
            out += static_cast<char>((buffer >> (bits - 8)) & 255);
            bits -= 8;
        }
    }
    return out;
}

std::string code(std::string_view secret, std::int64_t step) {
    std::array<unsigned char, 8> counter{};
    auto value = static_cast<std::uint64_t>(step);
    // Filled from the last byte backwards, because the counter is hashed in big-endian order.
    for (int i = 7; i >= 0; --i) {
        counter[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value & 255);
        value >>= 8;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter.data(), counter.size(), mac.data(),
         &length);
    // SHA-1 gives 20 bytes and the offset is at most 15, so the four bytes read end at index 18 or
    // before.
    const unsigned offset = mac[length - 1] & 15;
    const std::uint32_t binary = ((mac[offset] & 0x7fU) << 24) | (mac[offset + 1] << 16) | (mac[offset + 2] << 8) |
                                 static_cast<std::uint32_t>(mac[offset + 3]);
    std::string digits = std::to_string(binary % 1'000'000);
    // Leading zeros are restored, so 42 becomes "000042" and can equal the typed text.
    return std::string(6 - digits.size(), '0') + digits;
}

std::optional<std::int64_t> matchingStep(std::string_view secret, std::string_view typed, std::int64_t now) {
    if (typed.size() != 6) return std::nullopt;
    const std::int64_t current = stepAt(now);
    // The clock of the operator's phone may be one step off either way.
    std::optional<std::int64_t> found;
    // The loop runs on after a match, so if two steps share a code the later one is returned.
    for (std::int64_t step = current - 1; step <= current + 1; ++step)
        if (server::crypto::constantTimeEquals(code(secret, step), typed)) found = step;
    return found;
}

std::string provisioningUri(std::string_view issuer, std::string_view account, std::string_view secret) {
    // The colon between issuer and account stays unescaped as the separator, while one inside
    // either name is encoded. The algorithm and digits stated here must agree with what code
    // computes.
    return "otpauth://totp/" + uriEscape(issuer) + ":" + uriEscape(account) + "?secret=" + base32Encode(secret) +
           "&issuer=" + uriEscape(issuer) + "&algorithm=SHA1&digits=6&period=30";
}

} // namespace talvine::backend::totp
