#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "danfe/content_dump_p.h"
#include "danfe/danfe_dados.h"
#include "danfe/danfe_dados_tags_p.h"
#include "foundation/xml/xml_document.h"
#include "foundation/xml/xml_node.h"

namespace trevolan {

// An item (det) of a note and its text with the namespace declarations it inherits.
struct NoteItem {
    XmlNode det;
    std::string text;
};

// The element a fill wraps the input in, so that several notes make one document.
constexpr std::string_view kInputWrapper = "root";

// The prepared input of one fill, parsed once: the readers take every note, item and check
// from this one document instead of parsing the whole input again for each of them, and each
// note is serialised and indexed once however many steps read it.
//
// The document holds the input's content only: comments and processing instructions are not
// kept and CDATA sections are character data, so every text the readers search (the notes,
// their items, ContentText) shows only what the document says; an element written inside a
// comment or a CDATA section is never read as one.
class DanfeInput {
public:
    // Raises the XML layer's "could not load xml" failure when the text is not well-formed,
    // with the reason the input's own text gives (never naming the wrapper).
    explicit DanfeInput(std::string_view preparedXml);
    DanfeInput(const DanfeInput&) = delete;
    DanfeInput& operator=(const DanfeInput&) = delete;

    // The infNFe elements of the NF-e namespace, in document order.
    int NoteCount() const { return static_cast<int>(infNFe_.size()); }
    // Note index (0-based): its infNFe element, or the nfeProc element that holds it; null when
    // there is none.
    XmlNode Note(NoteKind kind, int index);
    // The text of that element with the namespace declarations it inherits, indexed for tag
    // reads; an empty text when there is no such element.
    const TaggedText& NoteTags(NoteKind kind, int index);

    // The whole input's content as text, for the searches that look at all of it.
    const std::string& ContentText();

    // An element serialised on its own, with the declarations of the namespaces it inherits, as
    // XmlNode::Xml writes it.
    static std::string ElementText(const XmlNode& element);
    // The Id of the first infNFe at or below the element, "" when there is none.
    static std::string FirstInfNFeId(const XmlNode& element);
    // The det children of an infNFe element, in document order.
    static std::vector<XmlNode> Items(const XmlNode& infNFe);
    // The items of note index, each with its text as ElementText writes it, cut from the note's
    // own text instead of serialising every item again.
    std::vector<NoteItem> NoteItems(int index);

private:
    struct NoteEntry {
        // ownText: the note's text when it had to be written for the note; otherwise the note
        // reads sharedText, its span of the content text, without a copy.
        NoteEntry(std::string ownText, std::string_view sharedText, bool isPlainDump)
            : own(std::move(ownText)),
              tags(own.empty() ? sharedText : std::string_view(own)),
              plainDump(isPlainDump) {}
        std::string own;
        TaggedText tags;
        // The text is the element's own dump (with at most its inherited default namespace
        // declared), so the texts of its children are slices of it.
        bool plainDump;
    };

    // Whether the element's text is its plain dump, see OnlyInheritsItsDefaultNamespace.
    static bool IsPlainDump(const XmlNode& element);
    // The dump of node with the declaration of the default namespace it inherits, if any.
    static std::string WithInheritedDefault(const xmlNode* node, std::string_view dump);
    // Whether node's dump lacks the declaration of the default namespace it uses.
    static bool InheritsItsDefault(const xmlNode* node);
    // The content's dump, written once.
    const ContentDump& Content();
    // The spans of every element of ContentText in document order.
    const std::vector<ElementSpan>& ContentSpans();
    // The span of element, whose dump inside ContentText is the same text as on its own; npos
    // when element is not inside the content.
    std::size_t SpanOf(const xmlNode* element);
    std::string_view SpanText(std::size_t span);

    TvlxCustomXML document_;
    std::vector<XmlNode> infNFe_;
    std::size_t inputSize_;
    std::optional<ContentDump> content_;
    std::vector<std::unique_ptr<NoteEntry>> infNFeEntries_;
    std::vector<std::unique_ptr<NoteEntry>> nfeProcEntries_;
};

}  // namespace trevolan
