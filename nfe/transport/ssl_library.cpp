/*
 * Looks up the two client-certificate calls by name in libssl.so.3 on first use. The result is
 * kept in a function-local static, so the library is loaded and checked only once per process.
 */
#include "nfe/transport/ssl_library.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/system_library.h"

namespace trevolan {

namespace {

SslLibrary Load() {
    const SystemLibrary<EvlxDependencyException> library("libssl.so.3", "de TLS");
    SslLibrary ssl{};
    library.Resolve("SSL_CTX_use_certificate", ssl.useCertificate);
    library.Resolve("SSL_CTX_use_PrivateKey", ssl.usePrivateKey);
    return ssl;
}

}  // namespace

const SslLibrary& Ssl() {
    static const SslLibrary ssl = Load();
    return ssl;
}

}  // namespace trevolan
