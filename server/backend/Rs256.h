#pragma once
// An RS256 signature (RSA with SHA-256) over bytes: the local issuer's tokens, and the fuzz targets that
// sign tokens around their input so that the readers behind a signature check are reached.
#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace talvine::backend {

inline std::string signRs256(EVP_PKEY* key, std::string_view signedPart) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::size_t len = 0;
    std::string sig;
    if (md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(signedPart.data()),
                       signedPart.size()) == 1) {
        sig.resize(len);
        if (EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1)
            sig.resize(len);
        else
            sig.clear();
    }
    EVP_MD_CTX_free(md);
    return sig;
}

} // namespace talvine::backend
