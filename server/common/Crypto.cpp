/*
 * Wraps libsodium for random values, hashes, text encodings, password hashes and secret-key
 * encryption, with std::string as the byte buffer. init() has to run before the rest. Text that
 * cannot be decoded or opened comes back as nullopt. seal() and unseal() share the key derivation
 * in boxKey() and one layout: nonce, then authentication tag and ciphertext, all in hex.
 */
#include "common/Crypto.h"

#include <stdexcept>
#include <vector>

#include <sodium.h>

namespace talvine::server::crypto {

void init() {
    // A repeated call returns 1, which is fine; only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
}

std::string randomBytes(std::size_t n) {
    std::string out(n, '\0');
    randombytes_buf(out.data(), n);
    return out;
}

std::string randomHex(std::size_t n) {
    // n counts bytes, so the text has 2n characters.
    return toHex(randomBytes(n));
}

std::uint32_t randomBelow(std::uint32_t upperExclusive) {
    // Uniform over the range, without the bias a plain remainder would bring.
    return randombytes_uniform(upperExclusive);
}

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return toHex(std::string_view(reinterpret_cast<const char*>(h), sizeof h));
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&st, mac);
    return toHex(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        // Still touch the data so the time does not depend on where a mismatch would be.
        volatile int sink = sodium_memcmp(a.data(), a.data(), a.size());
        (void)sink;
        return false;
    }
    // An empty view may have a null data pointer, so two empty values are found equal without the
    // library.
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    // Four characters carry three bytes; the extra three cover rounding.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // Because end is passed, the library stops at a foreign character without an error. Comparing
    // end with the end of the text is what refuses such input, padding included.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

std::string base64UrlEncode(std::string_view bytes) {
    std::vector<char> buf(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    sodium_bin2base64(buf.data(), buf.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The buffer's length includes a closing NUL, and building the string from the pointer leaves
    // it out.
    return std::string(buf.data());
}

std::string hashPassword(std::string_view password, unsigned long long opsLimit, std::size_t memLimitBytes) {
    char out[crypto_pwhash_STRBYTES];
    // The resulting text holds the salt and both limits, so verifyPassword needs nothing else and
    // older hashes still verify after the limits change.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit, memLimitBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

std::string boxKey(std::string_view keyText) {
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    // Hashes text of any length to exactly the key size. The same text gives the same key, which
    // unseal() depends on.
    crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), key.size(),
                       reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), nullptr, 0);
    return key;
}

} // namespace

std::string seal(std::string_view keyText, std::string_view plain) {
    const std::string key = boxKey(keyText);
    // A nonce must not repeat under one key, so each call draws a new one and stores it in front
    // for unseal().
    std::string out = randomBytes(crypto_secretbox_NONCEBYTES);
    out.resize(out.size() + crypto_secretbox_MACBYTES + plain.size());
    // Taken after the resize, which may move the buffer.
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), bytes, reinterpret_cast<const unsigned char*>(key.data()));
    return toHex(out);
}

std::optional<std::string> unseal(std::string_view keyText, std::string_view sealedHex) {
    std::string raw(sealedHex.size() / 2, '\0');
    std::size_t length = 0;
    // Foreign characters and an odd number of digits fail here. The minimum length keeps the
    // subtraction below from wrapping round.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), sealedHex.data(), sealedHex.size(),
                       nullptr, &length, nullptr) != 0 ||
        length != raw.size() || length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const std::string key = boxKey(keyText);
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified first, so a wrong key or a changed byte gives nullopt instead of garbled
    // text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, bytes,
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace talvine::server::crypto
