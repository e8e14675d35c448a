#pragma once

#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/signatures/xmlsec_library.h"
#include "foundation/xml/libxml_handles.h"
#include "platform/exception.h"

// xmlsec1 (OpenSSL back end) wrapped once: a deleter and a unique_ptr alias per handle type,
// the process-wide set-up, and the one place where the library's errors become our exceptions.
// Every user of xmlsec in this program (the signature check, the signer, the test fixtures)
// initialises through InitializeXmlSecLibrary, since the library may be set up only once.
namespace trevolan {

struct XmlSecKeysMngrDeleter {
    void operator()(xmlSecKeysMngr* manager) const { XmlSec().keysMngrDestroy(manager); }
};
using XmlSecKeysMngrPtr = std::unique_ptr<xmlSecKeysMngr, XmlSecKeysMngrDeleter>;

struct XmlSecDSigCtxDeleter {
    void operator()(xmlSecDSigCtx* context) const { XmlSec().dSigCtxDestroy(context); }
};
using XmlSecDSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, XmlSecDSigCtxDeleter>;

struct XmlSecKeyDeleter {
    void operator()(xmlSecKey* key) const { XmlSec().keyDestroy(key); }
};
using XmlSecKeyPtr = std::unique_ptr<xmlSecKey, XmlSecKeyDeleter>;

struct XmlSecKeyDataDeleter {
    void operator()(xmlSecKeyData* data) const { XmlSec().keyDataDestroy(data); }
};
using XmlSecKeyDataPtr = std::unique_ptr<xmlSecKeyData, XmlSecKeyDataDeleter>;

// A failure of xmlsec itself, carrying the library's text. It stands outside the EvlxException
// tree; callers turn it into the exception of their own operation.
class XmlSecError : public Exception {
public:
    explicit XmlSecError(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const noexcept override { return "XmlSecError"; }
};

// Initialises libxml2 (through the XML layer), xmlsec and its OpenSSL back end once per
// process, and routes xmlsec's error reports to XmlSecErrorCapture instead of standard error.
// Raises EvlxDependencyException when xmlsec cannot be loaded, XmlSecError when it cannot be set
// up.
void InitializeXmlSecLibrary();

// While alive, collects the error reports xmlsec makes on the current thread, in order; reports
// made outside any capture are dropped. What libxml2 reports on the way (canonicalisation,
// encoding) is kept off standard error as well.
class XmlSecErrorCapture {
public:
    XmlSecErrorCapture();
    ~XmlSecErrorCapture();
    XmlSecErrorCapture(const XmlSecErrorCapture&) = delete;
    XmlSecErrorCapture& operator=(const XmlSecErrorCapture&) = delete;

    const std::vector<std::string>& Errors() const { return errors_; }
    // The reports joined with "; ", "" when there are none.
    std::string Text() const;

    // Called by the library's error hook.
    void Add(std::string error) { errors_.push_back(std::move(error)); }

private:
    XmlErrorScope quietXml_;
    std::vector<std::string> errors_;
    XmlSecErrorCapture* previous_;
};

// The error checker: raises XmlSecError "<action>: <captured reports>" when ok is false.
void CheckXmlSec(bool ok, std::string_view action, const XmlSecErrorCapture& errors);

}  // namespace trevolan
