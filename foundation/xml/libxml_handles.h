#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlwriter.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

// libxml2 wrapped once: a deleter and a unique_ptr alias per handle type, the one place where
// the library's errors become our exceptions, and the options that keep every parse of ours
// away from the network and from external entities.
namespace trevolan {

struct XmlDocDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

struct XmlNodeDeleter {
    void operator()(xmlNode* node) const { xmlFreeNode(node); }
};
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;

struct XmlParserCtxtDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtDeleter>;

struct XmlXPathContextDeleter {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
using XmlXPathContextPtr = std::unique_ptr<xmlXPathContext, XmlXPathContextDeleter>;

struct XmlXPathObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using XmlXPathObjectPtr = std::unique_ptr<xmlXPathObject, XmlXPathObjectDeleter>;

struct XmlSchemaParserCtxtDeleter {
    void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
};
using XmlSchemaParserCtxtPtr = std::unique_ptr<xmlSchemaParserCtxt, XmlSchemaParserCtxtDeleter>;

struct XmlSchemaDeleter {
    void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
};
using XmlSchemaPtr = std::unique_ptr<xmlSchema, XmlSchemaDeleter>;

struct XmlSchemaValidCtxtDeleter {
    void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
};
using XmlSchemaValidCtxtPtr = std::unique_ptr<xmlSchemaValidCtxt, XmlSchemaValidCtxtDeleter>;

struct XmlBufferDeleter {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;

struct XmlTextWriterDeleter {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};
using XmlTextWriterPtr = std::unique_ptr<xmlTextWriter, XmlTextWriterDeleter>;

// Strings the library allocates for the caller (xmlNodeGetContent, xmlGetProp, ...).
struct XmlCharDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;

// A document shared by a wrapper and the nodes selected from it: the nodes keep it alive, so a
// node never outlives the tree it points into.
using SharedXmlDoc = std::shared_ptr<xmlDoc>;
SharedXmlDoc ShareXmlDoc(XmlDocPtr document);

// A failure of the XML library itself rather than of the document's content: a schema that
// cannot be read or compiled, an XPath expression the library rejects. It stands outside the
// EvlxException tree, so nothing is logged, and carries the library's own text.
class XmlLibraryError : public Exception {
public:
    explicit XmlLibraryError(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const noexcept override { return "XmlLibraryError"; }
};

// One error or warning as the library reported it.
struct XmlErrorEntry {
    std::string message;  // without the library's final line break
    int line = 0;         // 1-based line in the parsed text, 0 when unknown
    xmlErrorLevel level = XML_ERR_NONE;

    // The message with its line when known, "message (line 3)"; "" for no message.
    std::string Describe() const;
};

// Receives the structured errors of one libxml2 context, in the order they happen, instead of
// the library printing them. Install it per context, never globally:
//   xmlSchemaSetValidStructuredErrors(context, XmlErrorCollector::Receive, &collector);
class XmlErrorCollector {
public:
    static void Receive(void* collector, xmlErrorPtr error) noexcept;

    const std::vector<XmlErrorEntry>& Entries() const { return entries_; }
    // Errors and fatal errors only, in order; warnings left out. A report that could not be
    // kept for lack of memory counts as an error at the end, so that nothing passes for valid.
    std::vector<XmlErrorEntry> Errors() const;
    bool HasErrors() const;
    void Clear() {
        entries_.clear();
        lost_ = false;
    }

private:
    std::vector<XmlErrorEntry> entries_;
    bool lost_ = false;
};

// While alive, the libxml2 errors of the current thread that no context handler receives
// (encoding and I/O errors, canonicalisation, parsers the library makes for itself, XPath
// evaluation) go to collector, or nowhere without one, instead of to standard error, which
// belongs to the host program. The thread's own handlers, structured and generic, are put back
// as they were when the scope ends; handlers of other threads are never touched. Every call of
// ours that parses, validates, evaluates, serialises or signs holds one; it initialises the
// library first.
class XmlErrorScope {
public:
    explicit XmlErrorScope(XmlErrorCollector* collector = nullptr);
    ~XmlErrorScope();
    XmlErrorScope(const XmlErrorScope&) = delete;
    XmlErrorScope& operator=(const XmlErrorScope&) = delete;

private:
    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
};

// The error checker: raises XmlLibraryError "<action>: <first error>" when ok is false or the
// collector holds an error, just "<action>" when it holds none. The thread's last error never
// stands in: it may be left by any earlier call.
void CheckXml(bool ok, std::string_view action, const XmlErrorCollector& errors);
[[noreturn]] void ThrowXmlLibraryError(std::string_view action, const XmlErrorCollector& errors);

// The library's description of one error, with its line when known ("" for no error).
std::string DescribeXmlError(const xmlError* error);

// The error checker for a layer with an exception class of its own: raises ErrorType
// "<what>: <the library's text>", or just what when the library said nothing.
template <typename ErrorType>
[[noreturn]] void ThrowXmlError(const std::string& what, const xmlError* error) {
    const std::string detail = DescribeXmlError(error);
    throw ErrorType(detail.empty() ? what : what + ": " + detail);
}

// The options every parse of ours starts from: no network, and the text taken as the UTF-8 it
// was decoded to, whatever encoding it declares. DTD loading, entity substitution and the
// huge-document mode stay off, so external entities are never read and the library's expansion
// limits hold.
constexpr int kSafeXmlParseOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;

// Runs once per process before any other libxml2 call of ours: initialises the parser. The
// process's libxml2 settings (entity loader, input callbacks, parser defaults) stay the host's:
// every parse of ours keeps itself safe by its own options and checks.
void InitializeXmlLibrary();

// Text the library returns, copied into a string ("" for null).
std::string XmlText(const xmlChar* text);
inline const xmlChar* XmlChars(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

}  // namespace trevolan
