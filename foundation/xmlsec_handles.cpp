/*
 * Initialises the XML and XML security libraries once per process and sends the security library's
 * error reports to the capture object that is innermost on the current thread. Each capture links
 * itself in when it is constructed and restores the previous one when it is destroyed, so captures
 * nest and must end in the reverse order they began. A report that arrives while no capture is
 * active is dropped. CheckXmlSec turns a failed call into an XmlSecError that carries the text the
 * capture collected.
 */
#include "foundation/xmlsec_handles.h"

#include <mutex>

#include "foundation/libxml_handles.h"

namespace trevolan {
namespace {

// Thread-local, so threads that run security calls at the same time each collect only their own
// reports.
thread_local XmlSecErrorCapture* currentCapture = nullptr;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    // Text made only of whitespace gives an empty view, which the appender below skips.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

const char* ReasonText(int reason) {
    // Walks the library's error table until a null message ends it. An unknown code gives null,
    // and no reason text is added.
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i) != nullptr; ++i)
        if (xmlSecErrorsGetCode(i) == reason) return xmlSecErrorsGetMsg(i);
    return nullptr;
}

void CaptureError(const char* /*file*/, int /*line*/, const char* func, const char* errorObject,
                  const char* errorSubject, int reason, const char* message) {
    // Reports that only pass a failure further up say nothing the first report did not.
    if (currentCapture == nullptr || reason == XMLSEC_ERRORS_R_XMLSEC_FAILED) return;
    // Joins the parts that are neither null nor blank with ": ", in the order function, object,
    // subject, reason, message.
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
    currentCapture->Add(std::move(text));
}

}  // namespace

void InitializeXmlSecLibrary() {
    static std::once_flag once;
    // Static, so a failed first initialisation makes every later call throw the same error.
    static std::string failure;
    std::call_once(once, [] {
        InitializeXmlLibrary();
        if (xmlSecInit() < 0)
            failure = "xmlSecInit";
        else if (xmlSecCheckVersion() != 1)
            failure = "xmlSecCheckVersion";
        else if (xmlSecCryptoAppInit(nullptr) < 0)
            failure = "xmlSecCryptoAppInit";
        else if (xmlSecCryptoInit() < 0)
            failure = "xmlSecCryptoInit";
        // Set after xmlSecInit, which installs the library's own reporter.
        xmlSecErrorsSetCallback(CaptureError);
    });
    // Checked outside call_once so that each caller, not only the first, sees the failure.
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
    // With the action "sign" and the collected text "a: b; c" the message is "sign: a: b; c". With
    // nothing collected it is just "sign".
    throw XmlSecError(std::string(action) + (details.empty() ? "" : ": " + details));
}

}  // namespace trevolan
