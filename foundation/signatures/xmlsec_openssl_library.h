#pragma once

#include "foundation/signatures/xmlsec_library.h"

#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>

namespace trevolan {

// The calls of xmlsec's OpenSSL back end (libxmlsec1-openssl), taken from it the first time one
// is made, like those of libxmlsec1 itself (xmlsec_library.h). A key data or transform id of the
// back end (xmlSecKeyDataX509Id, xmlSecTransformSha256Id) is the call to its GetKlass here.
struct XmlSecOpenSslLibrary {
    decltype(&::xmlSecOpenSSLAppInit) appInit;
    decltype(&::xmlSecOpenSSLInit) init;
    decltype(&::xmlSecOpenSSLAppDefaultKeysMngrInit) appDefaultKeysMngrInit;
    decltype(&::xmlSecOpenSSLKeyDataX509AdoptCert) keyDataX509AdoptCert;
    decltype(&::xmlSecOpenSSLEvpKeyAdopt) evpKeyAdopt;
    decltype(&::xmlSecOpenSSLKeyDataX509GetKlass) keyDataX509GetKlass;
    decltype(&::xmlSecOpenSSLTransformSha1GetKlass) transformSha1GetKlass;
    decltype(&::xmlSecOpenSSLTransformSha256GetKlass) transformSha256GetKlass;
    decltype(&::xmlSecOpenSSLTransformRsaSha1GetKlass) transformRsaSha1GetKlass;
    decltype(&::xmlSecOpenSSLTransformRsaSha256GetKlass) transformRsaSha256GetKlass;
};

// Loads libxmlsec1-openssl (and with it libxmlsec1 and libcrypto) once per process; raises
// EvlxDependencyException when it is missing or lacks a call.
const XmlSecOpenSslLibrary& XmlSecOpenSsl();

}  // namespace trevolan
