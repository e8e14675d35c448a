/*
 * Loads text into a libxml2 document and writes it back out, keeping the document, the whitespace
 * setting and the XPath namespace bindings in a State that several wrappers may share. SetXml and
 * LoadXml both go through Parse. Parse sends the parser's errors to a collector and reads the text
 * as UTF-8 with the safe options. On failure it returns the first error's message and the source
 * line that error points to. SetXml throws on failure and LoadXml returns false, and both leave
 * the document null.
 */
#include "foundation/xml_document.h"

#include <climits>

#include "platform/format.h"

namespace trevolan {

// The document is null until a load succeeds. Every wrapper sharing this State sees each load, and
// the whitespace setting is only read when a load starts.
struct TvlxCustomXML::State {
    SharedXmlDoc document;
    WhiteSpace whiteSpace = WhiteSpace::Strip;
    std::vector<std::pair<std::string, std::string>> namespaces;
};

namespace {

// The parser reports its errors to the context's own handler, which hands them to the
// collector kept in the context's application slot; nothing reaches the library's global
// handlers or standard error.
void ReceiveParserError(void* parserContext, xmlErrorPtr error) {
    // _private holds the collector that Parse stores before reading, so an error goes to that
    // parse's own collector.
    auto* context = static_cast<xmlParserCtxt*>(parserContext);
    XmlErrorCollector::Receive(context->_private, error);
}

// The 1-based line of text without its line break; "" past the end.
std::string SourceLine(std::string_view text, int line) {
    std::size_t start = 0;
    for (int current = 1; current < line; ++current) {
        const std::size_t next = text.find('\n', start);
        if (next == std::string_view::npos) return "";
        start = next + 1;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return std::string(text.substr(start, end - start));
}

struct ParseResult {
    XmlDocPtr document;
    std::string reason;
    std::string sourceText;
};

ParseResult Parse(std::string_view text, WhiteSpace whiteSpace) {
    InitializeXmlLibrary();
    ParseResult result;
    // The library takes the length as an int, so longer text is refused here, before the cast
    // below could cut it short.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        result.reason = "Document is too large";
        return result;
    }
    XmlParserCtxtPtr context(xmlNewParserCtxt());
    if (!context) throw XmlLibraryError("could not create an XML parser");
    XmlErrorCollector errors;
    // The collector is a local, so it must be set before xmlCtxtReadMemory runs. It is only read
    // again within this call.
    context->_private = &errors;
    context->sax->serror = ReceiveParserError;

    int options = kSafeXmlParseOptions;
    // With Strip, whitespace-only text between elements is not kept in the tree.
    if (whiteSpace == WhiteSpace::Strip) options |= XML_PARSE_NOBLANKS;
    result.document.reset(xmlCtxtReadMemory(
        context.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
    // An undeclared prefix breaks the namespace rules, which the library reports but tolerates.
    if (result.document && context->wellFormed && context->nsWellFormed) return result;

    // A tree returned along with errors is thrown away, so a caller never gets a partly read
    // document.
    result.document.reset();
    const std::vector<XmlErrorEntry> failures = errors.Errors();
    if (!failures.empty()) {
        result.reason = failures.front().message;
        result.sourceText = SourceLine(text, failures.front().line);
    } else {
        // This is the fallback reason used when the parse failed but nothing was collected.
        result.reason = "Document is empty";
    }
    return result;
}

// Declaration text: name="uri" pairs after "xmlns:", in single or double quotes, separated by
// blanks. A default declaration (xmlns="...") binds no prefix, so XPath cannot use it.
std::vector<std::pair<std::string, std::string>> ParseNamespaceDeclarations(std::string_view text) {
    // For example, "xmlns:kvt='u' xmlns=\"d\"" gives the single pair (kvt, u). The default
    // declaration is read but skipped.
    std::vector<std::pair<std::string, std::string>> bindings;
    std::size_t position = 0;
    const auto skipBlanks = [&] {
        while (position < text.size() && static_cast<unsigned char>(text[position]) <= ' ') {
            ++position;
        }
    };
    const auto invalid = [&] {
        return XmlLibraryError(
            Format("SelectionNamespaces property value is invalid: %s", {std::string(text)}));
    };
    skipBlanks();
    while (position < text.size()) {
        // Text that does not start with xmlns is refused, and the message quotes the whole text.
        if (text.substr(position, 5) != "xmlns") throw invalid();
        position += 5;
        std::string prefix;
        if (position < text.size() && text[position] == ':') {
            const std::size_t start = ++position;
            // A prefix ends at '=' or a blank. Blanks are then allowed before and after the '='.
            while (position < text.size() && text[position] != '=' &&
                   static_cast<unsigned char>(text[position]) > ' ') {
                ++position;
            }
            prefix = std::string(text.substr(start, position - start));
            // "xmlns:=" has an empty prefix and is refused.
            if (prefix.empty()) throw invalid();
        }
        skipBlanks();
        if (position >= text.size() || text[position] != '=') throw invalid();
        ++position;
        skipBlanks();
        if (position >= text.size() || (text[position] != '"' && text[position] != '\'')) {
            throw invalid();
        }
        const char quote = text[position++];
        // The value ends at the same kind of quote that opened it, so it may contain the other
        // kind.
        const std::size_t end = text.find(quote, position);
        if (end == std::string_view::npos) throw invalid();
        const std::string uri(text.substr(position, end - position));
        position = end + 1;
        if (!prefix.empty()) bindings.emplace_back(prefix, uri);
        skipBlanks();
    }
    return bindings;
}

}  // namespace

TvlxCustomXML::TvlxCustomXML() : state_(std::make_shared<State>()) { InitializeXmlLibrary(); }

TvlxCustomXML::TvlxCustomXML(std::shared_ptr<State> state) : state_(std::move(state)) {
    InitializeXmlLibrary();
}

TvlxCustomXML::~TvlxCustomXML() = default;

std::string TvlxCustomXML::GetXml() const {
    if (!state_->document) return "";
    // The document node is passed as a node, so XmlNode::Xml writes the whole document with its
    // declaration.
    return XmlNode(state_->document, reinterpret_cast<xmlNode*>(state_->document.get())).Xml();
}

void TvlxCustomXML::SetXml(std::string_view value) {
    ParseResult result = Parse(value, state_->whiteSpace);
    if (!result.document) {
        state_->document.reset();
        // The base exception on purpose: a text that does not parse is not an NF-e failure and
        // leaves no line in the exception log.
        throw Exception(Format("could not load xml %s [%s]", {result.reason, result.sourceText}));
    }
    // Nodes selected earlier keep the old tree through their own shared references.
    state_->document = ShareXmlDoc(std::move(result.document));
}

bool TvlxCustomXML::LoadXml(std::string_view value) {
    ParseResult result = Parse(value, state_->whiteSpace);
    // No exception is raised for text that fails to parse, but Parse still throws when a parser
    // context cannot be created.
    state_->document = result.document ? ShareXmlDoc(std::move(result.document)) : SharedXmlDoc();
    return state_->document != nullptr;
}

void TvlxCustomXML::AddNameSpace(std::string_view aNS) {
    // The bindings are only assigned after the whole text parses, so text that is refused leaves
    // the earlier bindings in place.
    state_->namespaces = ParseNamespaceDeclarations(aNS);
}

const std::vector<std::pair<std::string, std::string>>& TvlxCustomXML::SelectionNamespaces() const {
    return state_->namespaces;
}

void TvlxCustomXML::SetWhiteSpace(WhiteSpace whiteSpace) { state_->whiteSpace = whiteSpace; }

WhiteSpace TvlxCustomXML::GetWhiteSpace() const { return state_->whiteSpace; }

const SharedXmlDoc& TvlxCustomXML::Document() const { return state_->document; }

XmlNode TvlxCustomXML::DocumentElement() const {
    if (!state_->document) return XmlNode();
    // A document without a root element gives a null node.
    return XmlNode(state_->document, xmlDocGetRootElement(state_->document.get()));
}

}  // namespace trevolan
