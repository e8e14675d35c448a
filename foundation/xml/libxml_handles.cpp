#include "foundation/xml/libxml_handles.h"

#include <libxml/uri.h>

#include <filesystem>
#include <mutex>

namespace trevolan {

namespace {

xmlExternalEntityLoader defaultLoader = nullptr;
thread_local const std::vector<std::string>* allowedFolders = nullptr;

// The local file an address names: a plain path or a file: address; "" for anything else, so
// no other scheme (http, ftp, ...) ever reaches the library's own loader.
std::string LocalPath(std::string_view address) {
    constexpr std::string_view kFileScheme = "file://";
    if (address.starts_with(kFileScheme)) {
        std::string_view rest = address.substr(kFileScheme.size());
        if (rest.starts_with("localhost/"))
            rest.remove_prefix(std::string_view("localhost").size());
        if (!rest.starts_with("/")) return "";
        XmlCharPtr unescaped(reinterpret_cast<xmlChar*>(
            xmlURIUnescapeString(std::string(rest).c_str(), 0, nullptr)));
        return unescaped ? XmlText(unescaped.get()) : std::string();
    }
    if (address.starts_with("file:")) return "";
    // A ":" before any "/" ends a scheme name (http:, ftp:, ...).
    const std::size_t colon = address.find(':');
    const std::size_t slash = address.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        return "";
    }
    return std::string(address);
}

bool IsInside(const std::filesystem::path& file, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    auto fileIt = file.begin();
    for (auto rootIt = root.begin(); rootIt != root.end(); ++rootIt, ++fileIt) {
        if (rootIt->empty()) continue;  // the empty last part of a trailing "/"
        if (fileIt == file.end() || *fileIt != *rootIt) return false;
    }
    return true;
}

xmlParserInputPtr SafeEntityLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
    if (url == nullptr) return nullptr;
    const std::string path = LocalPath(url);
    if (path.empty()) return nullptr;
    if (allowedFolders != nullptr) {
        std::error_code error;
        const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
        if (error || !file.is_absolute()) return nullptr;
        bool allowed = false;
        for (const std::string& folder : *allowedFolders)
            allowed = allowed || IsInside(file, folder);
        if (!allowed) return nullptr;
        return defaultLoader(file.c_str(), id, context);
    }
    return defaultLoader(path.c_str(), id, context);
}

std::string TrimmedMessage(const char* message) {
    std::string text = message ? message : "";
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
    return SharedXmlDoc(document.release(), XmlDocDeleter());
}

std::string XmlErrorEntry::Describe() const {
    if (message.empty() || line <= 0) return message;
    return message + " (line " + std::to_string(line) + ")";
}

void XmlErrorCollector::Receive(void* collector, xmlErrorPtr error) {
    if (collector == nullptr || error == nullptr) return;
    static_cast<XmlErrorCollector*>(collector)->entries_.push_back(EntryOf(*error));
}

std::vector<XmlErrorEntry> XmlErrorCollector::Errors() const {
    std::vector<XmlErrorEntry> errors;
    for (const XmlErrorEntry& entry : entries_) {
        if (entry.level >= XML_ERR_ERROR) errors.push_back(entry);
    }
    return errors;
}

bool XmlErrorCollector::HasErrors() const {
    for (const XmlErrorEntry& entry : entries_) {
        if (entry.level >= XML_ERR_ERROR) return true;
    }
    return false;
}

XmlErrorScope::XmlErrorScope() {
    InitializeXmlLibrary();
    // The library keeps these per thread (the main thread's are the process-wide variables,
    // which only that thread reads), so the change holds for this thread's calls only.
    previousStructured_ = xmlStructuredError;
    previousStructuredContext_ = xmlStructuredErrorContext;
    previousGeneric_ = xmlGenericError;
    previousGenericContext_ = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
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
    std::string reason;
    for (const XmlErrorEntry& entry : errors.Entries()) {
        if (entry.level >= XML_ERR_ERROR) {
            reason = entry.message;
            break;
        }
    }
    if (reason.empty()) {
        const xmlError* last = xmlGetLastError();
        reason = last != nullptr ? TrimmedMessage(last->message) : std::string();
    }
    if (reason.empty()) reason = "unknown error";
    throw XmlLibraryError(std::string(action) + ": " + reason);
}

std::string DescribeXmlError(const xmlError* error) {
    return error != nullptr ? EntryOf(*error).Describe() : std::string();
}

void InitializeXmlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(SafeEntityLoader);
    });
}

XmlLoadScope::XmlLoadScope(std::vector<std::string> allowedFolderList)
    : folders_(std::move(allowedFolderList)), previous_(allowedFolders) {
    allowedFolders = &folders_;
}

XmlLoadScope::~XmlLoadScope() { allowedFolders = previous_; }

std::string XmlText(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace trevolan
