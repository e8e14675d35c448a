/*
 * Binds the calls of xmlsec's OpenSSL back end at run time, in the same way as libxmlsec1 itself.
 * Load fills an XmlSecOpenSslLibrary with one function pointer per call, and XmlSecOpenSsl caches
 * it in a function-local static, so the lookup happens once per process.
 */
#include "foundation/signatures/xmlsec_openssl_library.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/system_library.h"

namespace trevolan {

namespace {

XmlSecOpenSslLibrary Load() {
    const SystemLibrary<EvlxDependencyException> library("libxmlsec1-openssl.so.1",
                                                         "de assinatura XML");
    XmlSecOpenSslLibrary openSsl{};
    library.Resolve("xmlSecOpenSSLAppInit", openSsl.appInit);
    library.Resolve("xmlSecOpenSSLInit", openSsl.init);
    library.Resolve("xmlSecOpenSSLAppDefaultKeysMngrInit", openSsl.appDefaultKeysMngrInit);
    library.Resolve("xmlSecOpenSSLKeyDataX509AdoptCert", openSsl.keyDataX509AdoptCert);
    library.Resolve("xmlSecOpenSSLEvpKeyAdopt", openSsl.evpKeyAdopt);
    library.Resolve("xmlSecOpenSSLKeyDataX509GetKlass", openSsl.keyDataX509GetKlass);
    library.Resolve("xmlSecOpenSSLTransformSha1GetKlass", openSsl.transformSha1GetKlass);
    library.Resolve("xmlSecOpenSSLTransformSha256GetKlass", openSsl.transformSha256GetKlass);
    library.Resolve("xmlSecOpenSSLTransformRsaSha1GetKlass", openSsl.transformRsaSha1GetKlass);
    library.Resolve("xmlSecOpenSSLTransformRsaSha256GetKlass", openSsl.transformRsaSha256GetKlass);
    return openSsl;
}

}  // namespace

const XmlSecOpenSslLibrary& XmlSecOpenSsl() {
    // Initialised once even under concurrent first calls. A throwing Load leaves the static unset,
    // so the next call loads again and raises again.
    static const XmlSecOpenSslLibrary openSsl = Load();
    return openSsl;
}

}  // namespace trevolan
