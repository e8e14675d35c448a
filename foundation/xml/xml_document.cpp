#include "foundation/xml/xml_document.h"

#include <libxml/SAX2.h>

#include <algorithm>
#include <climits>

#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {

struct TvlxCustomXML::State {
    SharedXmlDoc document;
    WhiteSpace whiteSpace = WhiteSpace::Strip;
    Markup markup = Markup::Keep;
    std::vector<std::pair<std::string, std::string>> namespaces;
};

namespace {

constexpr std::string_view kDocumentTypeRefused =
    "a document type declaration (DOCTYPE) is not allowed";

// The first error of a parse, with the parts of the library's report that a message may be
// rebuilt from, and the line of a document type declaration that stopped the parse.
struct ParseErrors {
    bool recorded = false;
    int code = 0;
    int line = 0;
    int column = 0;  // in characters, 1-based, where the parser stood
    int number = 0;  // the report's first number (the line of an open tag)
    std::string message;
    std::string first;   // the report's first name
    std::string second;  // and its second
    int documentTypeLine = 0;
};

std::string NameOf(const char* text) { return text != nullptr ? text : ""; }

// The parser reports its errors to the context's own handler, which keeps the first in the
// context's application slot; nothing reaches the library's global handlers or standard error.
void ReceiveParserError(void* parserContext, xmlErrorPtr error) {
    auto* context = static_cast<xmlParserCtxt*>(parserContext);
    auto* errors = static_cast<ParseErrors*>(context->_private);
    if (errors->recorded || error == nullptr || error->level < XML_ERR_ERROR) return;
    errors->recorded = true;
    errors->code = error->code;
    errors->line = error->line;
    errors->column = error->int2;
    errors->number = error->int1;
    errors->message = NameOf(error->message);
    while (!errors->message.empty() &&
           (errors->message.back() == '\n' || errors->message.back() == ' ')) {
        errors->message.pop_back();
    }
    errors->first = NameOf(error->str1);
    errors->second = NameOf(error->str2);
}

// Called as soon as "<!DOCTYPE name ...>" is read, before its internal subset: the parse stops
// there, so no declared entity is ever expanded.
void RefuseDocumentType(void* parserContext, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* context = static_cast<xmlParserCtxt*>(parserContext);
    static_cast<ParseErrors*>(context->_private)->documentTypeLine =
        std::max(1, xmlSAX2GetLineNumber(context));
    xmlStopParser(context);
}

// The 1-based line of text without its line break; "" past the end.
std::string_view LineOf(std::string_view text, int line) {
    std::size_t start = 0;
    for (int current = 1; current < line; ++current) {
        const std::size_t next = text.find('\n', start);
        if (next == std::string_view::npos) return {};
        start = next + 1;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

// A document type declaration after the start of the document is no markup the parser knows
// there: it reports an invalid element name with its column just past the "<".
bool StoppedAtDocumentType(const ParseErrors& errors, std::string_view text) {
    if (errors.code != XML_ERR_NAME_REQUIRED || errors.column < 2) return false;
    const std::string_view line = LineOf(text, errors.line);
    const std::size_t at = ByteOffsetOfCodePoint(line, static_cast<std::size_t>(errors.column - 2));
    return line.substr(at).starts_with("<!DOCTYPE");
}

// The parser's reason, told as the wrapped content's own: a tag the content left open or a stray
// end tag show in the library's report as a mismatch with the wrapper.
std::string Reason(const ParseErrors& errors, std::string_view text, std::string_view wrapper) {
    if (errors.documentTypeLine > 0 || StoppedAtDocumentType(errors, text)) {
        return std::string(kDocumentTypeRefused);
    }
    if (!errors.recorded) return "Document is empty";
    if (!wrapper.empty() && errors.code == XML_ERR_TAG_NAME_MISMATCH) {
        if (errors.first == wrapper) return "Unexpected end tag : " + errors.second;
        if (errors.second == wrapper) {
            return "Premature end of data in tag " + errors.first + " line " +
                   std::to_string(errors.number);
        }
    }
    return errors.message;
}

struct ParseResult {
    XmlDocPtr document;
    std::string reason;
    std::string sourceText;
};

// Parses text; wrapper names the element the caller put around the content, "" for none.
ParseResult Parse(std::string_view text, const TvlxCustomXML::State& settings,
                  std::string_view wrapper) {
    InitializeXmlLibrary();
    ParseResult result;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        result.reason = "Document is too large";
        return result;
    }
    const XmlErrorScope quiet;
    XmlParserCtxtPtr context(xmlNewParserCtxt());
    if (!context) throw XmlLibraryError("could not create an XML parser");
    ParseErrors errors;
    context->_private = &errors;
    context->sax->serror = ReceiveParserError;
    context->sax->internalSubset = RefuseDocumentType;

    // Small texts are kept inside their nodes: one allocation fewer for most values of an invoice.
    int options = kSafeXmlParseOptions | XML_PARSE_COMPACT;
    if (settings.whiteSpace == WhiteSpace::Strip) options |= XML_PARSE_NOBLANKS;
    if (settings.markup == Markup::ContentOnly) {
        context->sax->comment = nullptr;
        context->sax->processingInstruction = nullptr;
        options |= XML_PARSE_NOCDATA;
    }
    // The text arrives decoded and the declaration is ignored, so it is read as UTF-8 in place;
    // naming "UTF-8" here would pass every byte through a UTF-8 to UTF-8 conversion.
    result.document.reset(xmlCtxtReadMemory(
        context.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    // An undeclared prefix breaks the namespace rules, which the library reports but tolerates.
    if (result.document && context->wellFormed && context->nsWellFormed &&
        errors.documentTypeLine == 0) {
        return result;
    }

    result.document.reset();
    result.reason = Reason(errors, text, wrapper);
    // Lines are counted in the whole text; the wrapper's tags add none and are not quoted.
    std::string_view content = text;
    if (!wrapper.empty()) {
        content.remove_prefix(wrapper.size() + 2);
        content.remove_suffix(wrapper.size() + 3);
    }
    const int line = errors.documentTypeLine > 0 ? errors.documentTypeLine : errors.line;
    if (line > 0) result.sourceText = QuotedExcerpt(LineOf(content, line));
    return result;
}

// Declaration text: name="uri" pairs after "xmlns:", in single or double quotes, separated by
// blanks. A default declaration (xmlns="...") binds no prefix, so XPath cannot use it.
std::vector<std::pair<std::string, std::string>> ParseNamespaceDeclarations(std::string_view text) {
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
        if (text.substr(position, 5) != "xmlns") throw invalid();
        position += 5;
        std::string prefix;
        if (position < text.size() && text[position] == ':') {
            const std::size_t start = ++position;
            while (position < text.size() && text[position] != '=' &&
                   static_cast<unsigned char>(text[position]) > ' ') {
                ++position;
            }
            prefix = std::string(text.substr(start, position - start));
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
    return XmlNode(state_->document, reinterpret_cast<xmlNode*>(state_->document.get())).Xml();
}

void TvlxCustomXML::SetXml(std::string_view value) { SetWrappedXml(value, ""); }

void TvlxCustomXML::SetWrappedXml(std::string_view value, std::string_view wrapperName) {
    const std::string start = "<" + std::string(wrapperName) + ">";
    const std::string end = "</" + std::string(wrapperName) + ">";
    const bool wrapped = !wrapperName.empty() && value.size() >= start.size() + end.size() &&
                         value.starts_with(start) && value.ends_with(end);
    ParseResult result = Parse(value, *state_, wrapped ? wrapperName : std::string_view());
    if (!result.document) {
        state_->document.reset();
        // The base exception on purpose: a text that does not parse is not an NF-e failure and
        // leaves no line in the exception log.
        throw Exception(Format("could not load xml %s [%s]", {result.reason, result.sourceText}));
    }
    state_->document = ShareXmlDoc(std::move(result.document));
}

bool TvlxCustomXML::LoadXml(std::string_view value) {
    ParseResult result = Parse(value, *state_, "");
    state_->document = result.document ? ShareXmlDoc(std::move(result.document)) : SharedXmlDoc();
    return state_->document != nullptr;
}

void TvlxCustomXML::AddNameSpace(std::string_view aNS) {
    state_->namespaces = ParseNamespaceDeclarations(aNS);
}

const std::vector<std::pair<std::string, std::string>>& TvlxCustomXML::SelectionNamespaces() const {
    return state_->namespaces;
}

void TvlxCustomXML::SetWhiteSpace(WhiteSpace whiteSpace) { state_->whiteSpace = whiteSpace; }

WhiteSpace TvlxCustomXML::GetWhiteSpace() const { return state_->whiteSpace; }

void TvlxCustomXML::SetMarkup(Markup markup) { state_->markup = markup; }

Markup TvlxCustomXML::GetMarkup() const { return state_->markup; }

const SharedXmlDoc& TvlxCustomXML::Document() const { return state_->document; }

XmlNode TvlxCustomXML::DocumentElement() const {
    if (!state_->document) return XmlNode();
    return XmlNode(state_->document, xmlDocGetRootElement(state_->document.get()));
}

}  // namespace trevolan
