#pragma once
// RS256 signatures (RSA with SHA-256) over bytes: made by the local issuer and by the fuzz targets and
// tests that sign tokens, checked on Google ID tokens and the local issuer's refresh tokens.
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace talvine::backend {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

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

inline bool verifyRs256(EVP_PKEY* key, std::string_view signedPart, std::string_view signature) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    const bool ok = md && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1;
    EVP_MD_CTX_free(md);
    return ok;
}

} // namespace talvine::backend
