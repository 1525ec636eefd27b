/*
 * Keeps the preference values in one encrypted file, with its random key in a second file beside
 * it. Construction reads the key, then opens and decodes the store and passes the values to
 * restore; keep goes the other way, encoding all values and sealing them under key_. Both
 * directions depend on keyValid_: the bytes in key_ count only while it is true. If the key file
 * is missing or has the wrong size, the next keep makes a new key and saves it before the store
 * that needs it.
 */
#include "platform/desktop/prefs/EncryptedPrefsStore.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

#include <sodium.h>

#include "platform/desktop/prefs/AtomicFile.h"
#include "platform/files/FileBytes.h"
#include "platform/log/Log.h"

namespace talvine::prefs {

namespace {

// File layout: magic | nonce | sealed(records). The magic is bound as associated data, so a changed
// header fails authentication like any other tampering.
constexpr std::string_view kMagic = "TLVPREF1";
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The header declares key_ as 32 bytes without seeing libsodium; this ties the two sizes together.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);

constexpr const char* kUnreadable = "PrefsStore: stored preferences unreadable, starting empty";

using Values = PrefsStore::Values;

// The function-local static runs sodium_init once, however many stores are made. It has to come
// before other libsodium calls.
void ensureSodium() {
    static const int result = sodium_init();
    (void)result; // 1 (already initialised) and 0 are both fine; -1 cannot happen on Linux
}

// Writes the low byte first on any host: 258 (0x102) becomes the bytes 02 01 00 00.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads what putU32 wrote and moves in past it; with fewer than 4 bytes left, in stays as it was.
// Going through unsigned char stops a byte such as 0xff from being sign-extended over the higher
// bytes.
bool takeU32(std::string_view& in, std::uint32_t& v) {
    if (in.size() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

// The size is compared with what remains before copying, so a huge length in a short input fails
// instead of allocating.
bool takeText(std::string_view& in, std::string& out) {
    std::uint32_t size = 0;
    if (!takeU32(in, size) || in.size() < size) return false;
    out.assign(in.substr(0, size));
    in.remove_prefix(size);
    return true;
}

// Length-prefixed records: binary-safe for any key or value bytes.
std::string encodeRecords(const Values& values) {
    // The record count comes first, then each key and value behind its size: the single pair "a" =
    // "bc" takes 4 + 4 + 1 + 4 + 2 = 15 bytes.
    std::string out;
    putU32(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& [key, value] : values) {
        putU32(out, static_cast<std::uint32_t>(key.size()));
        out += key;
        putU32(out, static_cast<std::uint32_t>(value.size()));
        out += value;
    }
    return out;
}

// All or nothing: a short record, or bytes left over after count records, rejects the whole input.
// If a key occurs twice, the later value wins.
std::optional<Values> decodeRecords(std::string_view in) {
    std::uint32_t count = 0;
    if (!takeU32(in, count)) return std::nullopt;
    Values values;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        if (!takeText(in, key) || !takeText(in, value)) return std::nullopt;
        values[std::move(key)] = std::move(value);
    }
    if (!in.empty()) return std::nullopt;
    return values;
}

} // namespace

EncryptedPrefsStore::EncryptedPrefsStore(std::filesystem::path dir) : dir_(std::move(dir)) {
    ensureSodium();
    if (dir_.empty()) dir_ = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) log::error("PrefsStore: cannot create folder " + dir_.string() + ": " + ec.message());
    load();
}

EncryptedPrefsStore::~EncryptedPrefsStore() {
    sodium_memzero(key_, sizeof key_);
}

// Accepts the key file only at exactly the size of key_; otherwise key_ keeps its old bytes. The
// copy read from disk is wiped in either case.
bool EncryptedPrefsStore::loadKey() {
    std::optional<std::string> bytes = files::readAll(dir_ / kKeyFile);
    keyValid_ = bytes && bytes->size() == sizeof key_;
    if (keyValid_) std::memcpy(key_, bytes->data(), sizeof key_);
    if (bytes) sodium_memzero(bytes->data(), bytes->size());
    return keyValid_;
}

void EncryptedPrefsStore::load() {
    // Runs before the check for a store, so a key file that has no store yet is reused by the next
    // keep.
    loadKey();
    std::error_code ec;
    if (!std::filesystem::exists(dir_ / kStoreFile, ec)) return; // first run: empty, nothing to report

    std::optional<std::string> file = files::readAll(dir_ / kStoreFile);
    const std::size_t header = kMagic.size() + kNonceBytes;
    // The size test also protects the unsigned subtractions below: a file shorter than header plus
    // tag would make the length of plain wrap around.
    if (!keyValid_ || !file || file->size() < header + kTagBytes ||
        std::string_view(*file).substr(0, kMagic.size()) != kMagic) {
        log::error(kUnreadable);
        return;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(file->data() + kMagic.size());
    const auto* sealed = reinterpret_cast<const unsigned char*>(file->data() + header);
    const std::size_t sealedSize = file->size() - header;
    std::string plain(sealedSize - kTagBytes, '\0');
    unsigned long long plainSize = 0;
    int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plain.data()), &plainSize, nullptr, sealed, sealedSize,
        reinterpret_cast<const unsigned char*>(kMagic.data()), kMagic.size(), nonce, key_);
    std::optional<Values> values;
    // A nonzero rc means authentication failed, so nothing is decoded and values stays empty.
    if (rc == 0) values = decodeRecords(std::string_view(plain).substr(0, plainSize));
    // Wiped before values is tested, so the failure path clears the plaintext too.
    sodium_memzero(plain.data(), plain.size());
    if (!values) {
        log::error(kUnreadable);
        return;
    }
    restore(std::move(*values));
}

void EncryptedPrefsStore::keep(const Values& values) {
    std::string error;
    if (!keyValid_) {
        // No usable key (first write, or the key file was lost or broken): start a new one.
        randombytes_buf(key_, sizeof key_);
        std::string keyBytes(reinterpret_cast<const char*>(key_), sizeof key_);
        // The key must be on disk before a store is sealed with it, or a crash in between would
        // leave a store without its key. On failure keyValid_ stays false, and the next keep tries
        // again with another key.
        bool written = prefs::writeAtomically(dir_ / kKeyFile, keyBytes, 0600, error);
        sodium_memzero(keyBytes.data(), keyBytes.size());
        if (!written) {
            log::error("PrefsStore: cannot save the key file: " + error);
            return;
        }
        keyValid_ = true;
    }

    std::string plain = encodeRecords(values);
    std::string file(kMagic);
    // Sized once to its final length, before pointers into it are taken; a later resize could move
    // the buffer and leave nonce dangling.
    file.resize(kMagic.size() + kNonceBytes + plain.size() + kTagBytes);
    auto* nonce = reinterpret_cast<unsigned char*>(file.data() + kMagic.size());
    // Each write needs a fresh nonce, because reusing one under the same key breaks the cipher's
    // guarantees.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(file.data() + kMagic.size() + kNonceBytes), &sealedSize,
        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
        reinterpret_cast<const unsigned char*>(kMagic.data()), kMagic.size(), nullptr, nonce, key_);
    sodium_memzero(plain.data(), plain.size());
    if (!prefs::writeAtomically(dir_ / kStoreFile, file, 0600, error))
        log::error("PrefsStore: cannot save preferences: " + error);
}

} // namespace talvine::prefs
