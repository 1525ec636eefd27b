// The encrypted preferences file (EncryptedPrefsStore): the first byte chooses between a store file of raw bytes
// (with a valid key file or one of raw bytes), and a store sealed rightly with the key around a plaintext
// of raw bytes, so the record reader inside the seal is reached. Promises: an unreadable store starts empty
// and loses nothing it could read; whatever was read, changed and saved reads back equal after a restart.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include "Check.h"
#include "Scratch.h"
#include "platform/desktop/prefs/EncryptedPrefsStore.h"
#include "platform/log/Log.h"

using talvine::prefs::EncryptedPrefsStore;

namespace {

const std::string& key() {
    static const std::string k(32, '\x5a');
    return k;
}

std::string seal(const std::string& plain) {
    std::string file = "TLVPREF1";
    std::string nonce(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, '\x11');
    file += nonce;
    std::string sealed(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(sealed.data()), &sealedSize,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               reinterpret_cast<const unsigned char*>("TLVPREF1"), 8, nullptr,
                                               reinterpret_cast<const unsigned char*>(nonce.data()),
                                               reinterpret_cast<const unsigned char*>(key().data()));
    return file + sealed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (talvine::log::setConsole(false), sodium_init() >= 0);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    const auto dir = talvine::fuzz::scratchDir() / "prefs";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    const int mode = in.ConsumeIntegralInRange(0, 2);
    std::string keyBytes = mode == 1 ? in.ConsumeRandomLengthString(40) : key();
    const std::string rest = in.ConsumeRemainingBytesAsString();
    talvine::fuzz::writeScratch("prefs/prefs.key", keyBytes);
    talvine::fuzz::writeScratch("prefs/prefs.store", mode == 2 ? seal(rest) : rest);

    std::string first, name, avatar;
    {
        EncryptedPrefsStore store(dir);
        first = store.getString("TOKEN");
        (void)store.getInt("ID", -1);
        (void)store.getInt("SOUND", 1);
        (void)store.hasKey("MOBILE");
        name = store.getString("NAME") + "!";
        avatar = store.getString("AVATAR");
        store.setString("NAME", name);
        store.setInt("ID", 42);
    }
    EncryptedPrefsStore again(dir);
    FUZZ_CHECK(again.getString("TOKEN") == first);
    FUZZ_CHECK(again.getString("NAME") == name);
    FUZZ_CHECK(again.getString("AVATAR") == avatar);
    FUZZ_CHECK(again.getInt("ID") == 42);
    return 0;
}
