#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/signatures/crypto_library.h"

// OpenSSL wrapped once: a deleter and a unique_ptr alias per handle type, and the one place where
// the library's error queue becomes text.
namespace trevolan {

struct X509Deleter {
    void operator()(X509* certificate) const { Crypto().x509Free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* key) const { Crypto().evpPkeyFree(key); }
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

struct BioDeleter {
    void operator()(BIO* bio) const { Crypto().bioFree(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct Pkcs12Deleter {
    void operator()(PKCS12* file) const { Crypto().pkcs12Free(file); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Deleter>;

struct Pkcs8Deleter {
    void operator()(PKCS8_PRIV_KEY_INFO* key) const { Crypto().pkcs8PrivKeyInfoFree(key); }
};
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Deleter>;

// A stack that owns its elements: freeing it frees each with the element type's own call.
struct StackDeleter {
    OPENSSL_sk_freefunc freeElement;
    void operator()(OPENSSL_STACK* stack) const { Crypto().opensslSkPopFree(stack, freeElement); }
};
using StackPtr = std::unique_ptr<OPENSSL_STACK, StackDeleter>;

// A second owner of the same object (the library counts references).
X509Ptr ShareX509(X509* certificate);
EvpPkeyPtr ShareEvpPkey(EVP_PKEY* key);

// A read-only memory BIO over the bytes, which must outlive it.
BioPtr MemoryBio(std::string_view bytes);
// What a memory BIO holds.
std::string BioBytes(BIO* bio);

// The certificate in DER; "" when it cannot be encoded.
std::string CertificateDer(X509* certificate);
// The bytes in base 64 on one line.
std::string Base64(std::string_view bytes);

// The reasons on the current thread's error queue, oldest first, joined with "; ", and the
// queue emptied; "" when it was empty.
std::string TakeOpenSslErrors();

}  // namespace trevolan
