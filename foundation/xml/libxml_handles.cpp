/*
 * Links libxml2's error reporting to the program's exceptions. XmlErrorScope swaps the current
 * thread's structured and generic handlers, so that reports go to an XmlErrorCollector or nowhere,
 * and restores the old handlers when it ends. The collector stores each report through its static
 * Receive callback. CheckXml and ThrowXmlLibraryError turn the collected errors into an
 * XmlLibraryError that names the action and the first error.
 */
#include "foundation/xml/libxml_handles.h"

#include <mutex>
#include <new>

namespace trevolan {

namespace {

std::string TrimmedMessage(const char* message) {
    std::string text = message ? message : "";
    // "Bad tag\n" becomes "Bad tag".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void IgnoreStructuredError(void*, xmlErrorPtr) {}

void IgnoreGenericError(void*, const char*, ...) {}

XmlErrorEntry EntryOf(const xmlError& error) {
    return XmlErrorEntry{TrimmedMessage(error.message), error.line, error.level};
}

}  // namespace

SharedXmlDoc ShareXmlDoc(XmlDocPtr document) {
    // release passes ownership to the shared_ptr, and XmlDocDeleter frees the document when the
    // last holder goes.
    return SharedXmlDoc(document.release(), XmlDocDeleter());
}

std::string XmlErrorEntry::Describe() const {
    if (message.empty() || line <= 0) return message;
    return message + " (line " + std::to_string(line) + ")";
}

void XmlErrorCollector::Receive(void* collector, xmlErrorPtr error) noexcept {
    if (collector == nullptr || error == nullptr) return;
    // The context given when the handler was installed must point to a live XmlErrorCollector.
    auto* receiver = static_cast<XmlErrorCollector*>(collector);
    // Called by libxml2, whose frames no exception may cross.
    try {
        receiver->entries_.push_back(EntryOf(*error));
    } catch (const std::bad_alloc&) {
        // The report itself is lost; the flag makes Errors and HasErrors treat the run as failed.
        receiver->lost_ = true;
    }
}

std::vector<XmlErrorEntry> XmlErrorCollector::Errors() const {
    std::vector<XmlErrorEntry> errors;
    for (const XmlErrorEntry& entry : entries_) {
        // Warnings stay in Entries but are left out here.
        if (entry.level >= XML_ERR_ERROR) errors.push_back(entry);
    }
    if (lost_)
        errors.push_back({"out of memory: an error of the XML library was lost", 0, XML_ERR_FATAL});
    return errors;
}

bool XmlErrorCollector::HasErrors() const {
    if (lost_) return true;
    for (const XmlErrorEntry& entry : entries_) {
        if (entry.level >= XML_ERR_ERROR) return true;
    }
    return false;
}

XmlErrorScope::XmlErrorScope(XmlErrorCollector* collector) {
    InitializeXmlLibrary();
    // The library keeps these per thread (the main thread's are the process-wide variables,
    // which only that thread reads), so the change holds for this thread's calls only.
    previousStructured_ = xmlStructuredError;
    previousStructuredContext_ = xmlStructuredErrorContext;
    previousGeneric_ = xmlGenericError;
    previousGenericContext_ = xmlGenericErrorContext;
    if (collector != nullptr)
        xmlSetStructuredErrorFunc(collector, XmlErrorCollector::Receive);
    else
        xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
    // Generic messages are never collected, only discarded.
    xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
}

XmlErrorScope::~XmlErrorScope() {
    xmlStructuredError = previousStructured_;
    xmlStructuredErrorContext = previousStructuredContext_;
    xmlGenericError = previousGeneric_;
    xmlGenericErrorContext = previousGenericContext_;
}

void CheckXml(bool ok, std::string_view action, const XmlErrorCollector& errors) {
    if (!ok || errors.HasErrors()) ThrowXmlLibraryError(action, errors);
}

void ThrowXmlLibraryError(std::string_view action, const XmlErrorCollector& errors) {
    const std::vector<XmlErrorEntry> found = errors.Errors();
    // Only the first error's message is used, without its line.
    const std::string reason = found.empty() ? std::string() : found.front().message;
    throw XmlLibraryError(reason.empty() ? std::string(action)
                                         : std::string(action) + ": " + reason);
}

std::string DescribeXmlError(const xmlError* error) {
    return error != nullptr ? EntryOf(*error).Describe() : std::string();
}

void InitializeXmlLibrary() {
    static std::once_flag once;
    // call_once makes concurrent first calls initialise the parser exactly once.
    std::call_once(once, [] { xmlInitParser(); });
}

std::string XmlText(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace trevolan
