#pragma once

#include <openssl/ssl.h>

namespace trevolan {

// The libssl calls that hand a client certificate to a connection, taken from libssl when libcurl
// first asks for one (libcurl has loaded libssl by then): a program that only exports DANFEs
// neither links nor maps it. ssl.h stays for its types.
struct SslLibrary {
    decltype(&::SSL_CTX_use_certificate) useCertificate;
    decltype(&::SSL_CTX_use_PrivateKey) usePrivateKey;
};

// Loads libssl once per process; raises EvlxDependencyException when it is missing or lacks a
// call.
const SslLibrary& Ssl();

}  // namespace trevolan
