#include "foundation/signatures/xmlsec_handles.h"

#include <mutex>
#include <new>

#include "foundation/xml/libxml_handles.h"
#include "foundation/signatures/xmlsec_openssl_library.h"

namespace trevolan {
namespace {

thread_local XmlSecErrorCapture* currentCapture = nullptr;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

const char* ReasonText(int reason) {
    for (xmlSecSize i = 0; XmlSec().errorsGetMsg(i) != nullptr; ++i)
        if (XmlSec().errorsGetCode(i) == reason) return XmlSec().errorsGetMsg(i);
    return nullptr;
}

// One report: its parts that say something, joined with ": ".
std::string ReportText(const char* func, const char* errorObject, const char* errorSubject,
                       int reason, const char* message) {
    std::string text;
    const auto append = [&text](const char* part) {
        const std::string_view trimmed = part == nullptr ? std::string_view() : Trimmed(part);
        if (trimmed.empty()) return;
        if (!text.empty()) text += ": ";
        text += trimmed;
    };
    append(func);
    append(errorObject);
    append(errorSubject);
    append(ReasonText(reason));
    append(message);
    return text;
}

void CaptureError(const char* /*file*/, int /*line*/, const char* func, const char* errorObject,
                  const char* errorSubject, int reason, const char* message) noexcept {
    // Reports that only pass a failure further up say nothing the first report did not.
    if (currentCapture == nullptr || reason == XMLSEC_ERRORS_R_XMLSEC_FAILED) return;
    // Called by xmlsec, whose frames no exception may cross: a report that cannot be kept for
    // lack of memory is dropped, and the failure still comes back through the call's result.
    try {
        currentCapture->Add(ReportText(func, errorObject, errorSubject, reason, message));
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void InitializeXmlSecLibrary() {
    // Loaded before the set-up, so that a missing library is told on every call.
    const XmlSecLibrary& xmlSec = XmlSec();
    const XmlSecOpenSslLibrary& openSsl = XmlSecOpenSsl();
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [&xmlSec, &openSsl] {
        // Until the reporter below is set, xmlsec reports through libxml2's handlers.
        const XmlErrorScope quiet;
        // xmlSecInit replaces the process's entity loader with one that refuses every
        // external entity; the loader is the host's, and our parses need none (they read no
        // DTD and substitute no entity), so it is put back.
        const xmlExternalEntityLoader hostLoader = xmlGetExternalEntityLoader();
        const int initialised = xmlSec.init();
        xmlSetExternalEntityLoader(hostLoader);
        if (initialised < 0)
            failure = "xmlSecInit";
        else if (xmlSec.checkVersionExt(XMLSEC_VERSION_MAJOR, XMLSEC_VERSION_MINOR,
                                        XMLSEC_VERSION_SUBMINOR,
                                        xmlSecCheckVersionABICompatible) != 1)
            failure = "xmlSecCheckVersion";
        else if (openSsl.appInit(nullptr) < 0)
            failure = "xmlSecCryptoAppInit";
        else if (openSsl.init() < 0)
            failure = "xmlSecCryptoInit";
        // Set after xmlSecInit, which installs the library's own reporter.
        xmlSec.errorsSetCallback(CaptureError);
    });
    if (!failure.empty())
        throw XmlSecError("XML security library could not be initialised: " + failure);
}

XmlSecErrorCapture::XmlSecErrorCapture() : previous_(currentCapture) { currentCapture = this; }

XmlSecErrorCapture::~XmlSecErrorCapture() { currentCapture = previous_; }

std::string XmlSecErrorCapture::Text() const {
    std::string text;
    for (const auto& error : errors_) {
        if (!text.empty()) text += "; ";
        text += error;
    }
    return text;
}

void CheckXmlSec(bool ok, std::string_view action, const XmlSecErrorCapture& errors) {
    if (ok) return;
    const std::string details = errors.Text();
    throw XmlSecError(std::string(action) + (details.empty() ? "" : ": " + details));
}

}  // namespace trevolan
