/*
 * Parses the prepared input once inside a wrapper element and serves every reader from that one
 * tree. The constructor collects every infNFe of the NF-e namespace, and Note maps an index to
 * that element or to its enclosing nfeProc. The whole content is dumped to text lazily, once,
 * together with the spans of its elements in document order. An element whose dump does not depend
 * on namespaces declared above it is cut from that text by its span instead of being serialised
 * again; only an inherited default declaration is spliced in. Note texts are cached per index and
 * kind, so each is built at most once.
 */
#include "danfe/danfe_dados_input_p.h"

#include <cstring>

#include <libxml/tree.h>

#include "foundation/xml/xpath.h"

namespace trevolan {

namespace {

bool IsNFeElement(const xmlNode* node, const char* localName) {
    // Matches by local name and namespace URI, so the input's prefix does not matter and an
    // element without a namespace never matches.
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0 &&
           std::string_view(reinterpret_cast<const char*>(node->ns->href)) == kNFeNamespace;
}

// The next node after node in document order, staying inside root.
const xmlNode* NextInside(const xmlNode* node, const xmlNode* root) {
    // Descends only into elements; from a leaf it climbs until some ancestor below root has a next
    // sibling.
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) return node->children;
    // The climb stops at root, so root's own siblings are never visited and the walk ends with
    // nullptr.
    while (node != root) {
        if (node->next != nullptr) return node->next;
        node = node->parent;
    }
    return nullptr;
}

bool DeclaredBetween(const xmlNs* ns, const xmlNode* node, const xmlNode* root) {
    // Requires node to be root or inside it; declarations are compared by identity, not by URI.
    for (;; node = node->parent) {
        for (const xmlNs* declared = node->nsDef; declared != nullptr; declared = declared->next) {
            if (declared == ns) return true;
        }
        if (node == root) return false;
    }
}

// Whether every namespace used below root is declared below root, except root's own default
// namespace declared above it. Then the element's text is its plain dump with that one
// declaration added, which is what a copy into a document of its own gives.
bool OnlyInheritsItsDefaultNamespace(const xmlNode* root) {
    const xmlNs* inherited = root->ns;
    if (inherited != nullptr) {
        // Any prefix on root's own namespace rules out the plain dump, even when root declares it.
        if (inherited->prefix != nullptr) return false;
        for (const xmlNs* declared = root->nsDef; declared != nullptr; declared = declared->next) {
            // If root declares its own namespace or any default namespace, nothing is inherited,
            // and every namespace used must then be declared below root.
            if (declared == inherited || declared->prefix == nullptr) inherited = nullptr;
        }
    }
    for (const xmlNode* node = root; node != nullptr; node = NextInside(node, root)) {
        if (node->type != XML_ELEMENT_NODE) continue;
        // An element's namespace may be the inherited default or one declared between it and root;
        // attributes get no such exception.
        if (node->ns != nullptr && node->ns != inherited &&
            !DeclaredBetween(node->ns, node, root)) {
            return false;
        }
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns != nullptr && !DeclaredBetween(attribute->ns, node, root)) {
                return false;
            }
        }
    }
    return true;
}

// Whether an item (a child of the note) of a note whose text is its plain dump is plain as
// well, without walking the item: when neither declares a namespace, whatever the item uses is
// either declared inside it or the default namespace that both inherit.
bool ItemOfPlainNoteIsPlain(const xmlNode* note, const xmlNode* item, bool noteIsPlain) {
    return noteIsPlain && note->nsDef == nullptr && item->nsDef == nullptr && item->ns == note->ns;
}

}  // namespace

DanfeInput::DanfeInput(std::string_view preparedXml) : inputSize_(preparedXml.size()) {
    document_.SetMarkup(Markup::ContentOnly);
    document_.SetWrappedXml(preparedXml, kInputWrapper);
    // A walk of the tree finds the notes as ".//kvt:infNFe" would, without an XPath evaluation.
    const XmlNode root = document_.DocumentElement();
    // The walk starts at the wrapper, which never matches, and enters every element, so notes
    // nested in nfeProc or other envelopes are found too.
    for (const xmlNode* node = root.Raw(); node != nullptr; node = NextInside(node, root.Raw())) {
        if (IsNFeElement(node, "infNFe")) {
            infNFe_.emplace_back(root.Document(), const_cast<xmlNode*>(node));
        }
    }
}

XmlNode DanfeInput::Note(NoteKind kind, int index) {
    // Any index outside 0 to NoteCount()-1 gives a null node instead of failing.
    if (index < 0) return XmlNode();
    if (static_cast<std::size_t>(index) >= infNFe_.size()) return XmlNode();
    const XmlNode& infNFe = infNFe_[static_cast<std::size_t>(index)];
    if (kind == NoteKind::InfNFe) return infNFe;
    // A note's authorisation is the protocol beside it, never that of another note of the file.
    for (xmlNode* node = infNFe.Raw()->parent; node != nullptr && node->type == XML_ELEMENT_NODE;
         node = node->parent) {
        if (IsNFeElement(node, "nfeProc")) return XmlNode(infNFe.Document(), node);
    }
    // With no enclosing nfeProc the result is a null node, which NoteTags turns into the shared
    // empty text.
    return XmlNode();
}

const ContentDump& DanfeInput::Content() {
    // Built on the first call only; every span and view handed out later refers to this one text.
    if (!content_) content_.emplace(DumpContent(document_.DocumentElement().Raw(), inputSize_));
    return *content_;
}

const std::string& DanfeInput::ContentText() { return Content().text; }

const TaggedText& DanfeInput::NoteTags(NoteKind kind, int index) {
    // One shared empty text serves every missing note, so callers always get a readable reference.
    static const TaggedText none{std::string_view()};
    const XmlNode note = Note(kind, index);
    if (!note) return none;
    auto& entries = kind == NoteKind::InfNFe ? infNFeEntries_ : nfeProcEntries_;
    const auto slot = static_cast<std::size_t>(index);
    // The cache grows to the largest index asked for; skipped slots stay null until their note is
    // read.
    if (entries.size() <= slot) entries.resize(slot + 1);
    if (!entries[slot]) {
        // The note's dump is cut from the dump of the whole content rather than made again.
        const bool plainDump = IsPlainDump(note);
        // Only a plain dump may be cut from the content text, because its text there equals its
        // text on its own.
        const std::size_t span = plainDump ? SpanOf(note.Raw()) : std::string_view::npos;
        const std::string_view dump =
            span != std::string_view::npos ? SpanText(span) : std::string_view();
        // No span, either because the note is not plain or it is missing from the spans, means the
        // element is serialised on its own. A plain span that inherits its default namespace gets
        // a spliced copy. Otherwise the note reads its span without copying.
        if (dump.empty()) {
            entries[slot] = std::make_unique<NoteEntry>(ElementText(note), dump, plainDump);
        } else if (InheritsItsDefault(note.Raw())) {
            entries[slot] = std::make_unique<NoteEntry>(WithInheritedDefault(note.Raw(), dump),
                                                        std::string_view(), plainDump);
        } else {
            // Only a view is kept, valid as long as content_ lives, which is as long as this
            // input.
            entries[slot] = std::make_unique<NoteEntry>(std::string(), dump, plainDump);
        }
    }
    return entries[slot]->tags;
}

bool DanfeInput::IsPlainDump(const XmlNode& element) {
    const xmlNode* node = element.Raw();
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           OnlyInheritsItsDefaultNamespace(node);
}

bool DanfeInput::InheritsItsDefault(const xmlNode* node) {
    // Without a namespace there is nothing to inherit; an element declaring any default namespace
    // already carries it in its dump.
    if (node->ns == nullptr) return false;
    for (const xmlNs* declared = node->nsDef; declared != nullptr; declared = declared->next) {
        if (declared->prefix == nullptr) return false;
    }
    return true;
}

std::string DanfeInput::WithInheritedDefault(const xmlNode* node, std::string_view dump) {
    if (!InheritsItsDefault(node)) return std::string(dump);
    // The dump starts with "<" and the element's name.
    const std::size_t afterName = 1 + std::strlen(reinterpret_cast<const char*>(node->name));
    const std::string declaration = " xmlns=\"" + XmlText(node->ns->href) + "\"";
    std::string text;
    text.reserve(dump.size() + declaration.size());
    text.append(dump.substr(0, afterName)).append(declaration).append(dump.substr(afterName));
    return text;
}

std::string DanfeInput::ElementText(const XmlNode& element) {
    // Non-plain elements are left to XmlNode::Xml; plain ones are dumped directly, with at most
    // their inherited default added.
    if (!IsPlainDump(element)) return element.Xml();
    return WithInheritedDefault(element.Raw(), DumpXmlNode(element.Raw()));
}

std::vector<NoteItem> DanfeInput::NoteItems(int index) {
    std::vector<NoteItem> items;
    const XmlNode infNFe = Note(NoteKind::InfNFe, index);
    if (!infNFe) return items;
    // A child's dump is the same text inside the content's dump as on its own.
    NoteTags(NoteKind::InfNFe, index);
    const bool noteIsPlainDump = infNFeEntries_[static_cast<std::size_t>(index)]->plainDump;
    const std::size_t noteSpan = noteIsPlainDump ? SpanOf(infNFe.Raw()) : std::string_view::npos;
    // noteNext is the first span after the note's subtree and bounds the walk over its children's
    // spans.
    const std::size_t noteNext =
        noteSpan != std::string_view::npos ? ContentSpans()[noteSpan].next : noteSpan;
    // The note's first child span comes directly after its own span in document order.
    std::size_t childSpan = noteSpan != std::string_view::npos ? noteSpan + 1 : noteSpan;
    for (xmlNode* node = infNFe.Raw()->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        // Every element child, det or not, advances the cursor so the spans stay aligned with the
        // children; once the cursor reaches noteNext, the remaining items are serialised.
        const std::size_t span = childSpan < noteNext ? childSpan : std::string_view::npos;
        if (span != std::string_view::npos) childSpan = ContentSpans()[span].next;
        if (!IsNFeElement(node, "det")) continue;
        XmlNode det(infNFe.Document(), node);
        // A det is cut from the content text only when it has a span and is plain, either by
        // following from the plain note or by its own check.
        std::string text = span != std::string_view::npos &&
                                   (ItemOfPlainNoteIsPlain(infNFe.Raw(), node, noteIsPlainDump) ||
                                    IsPlainDump(det))
                               ? WithInheritedDefault(node, SpanText(span))
                               : ElementText(det);
        items.push_back({std::move(det), std::move(text)});
    }
    return items;
}

const std::vector<ElementSpan>& DanfeInput::ContentSpans() { return Content().spans; }

std::size_t DanfeInput::SpanOf(const xmlNode* element) {
    const xmlNode* root = document_.DocumentElement().Raw();
    std::vector<std::size_t> path;
    // Records, for each step from element up to the document element, how many element siblings
    // come before it.
    for (const xmlNode* node = element; node != root; node = node->parent) {
        // A non-element ancestor, or reaching the top without meeting the document element, means
        // the element is outside the content.
        if (node == nullptr || node->type != XML_ELEMENT_NODE) return std::string_view::npos;
        std::size_t position = 0;
        for (const xmlNode* sibling = node->prev; sibling != nullptr; sibling = sibling->prev) {
            if (sibling->type == XML_ELEMENT_NODE) ++position;
        }
        path.push_back(position);
    }
    const std::vector<ElementSpan>& spans = ContentSpans();
    if (spans.empty()) return std::string_view::npos;
    std::size_t span = 0;
    // From the top, each step starts at the first child span and jumps over earlier sibling
    // subtrees by their next index. For a position of 2, child goes from span+1 through two next
    // jumps; passing the parent's next gives npos.
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        const std::size_t parentNext = spans[span].next;
        std::size_t child = span + 1;
        for (std::size_t skipped = 0; skipped < *step && child < parentNext; ++skipped) {
            child = spans[child].next;
        }
        if (child >= parentNext) return std::string_view::npos;
        span = child;
    }
    return span;
}

std::string_view DanfeInput::SpanText(std::size_t span) {
    const ElementSpan& found = ContentSpans()[span];
    // begin and end are offsets into ContentText; the view stays valid as long as content_ does.
    return std::string_view(ContentText()).substr(found.begin, found.end - found.begin);
}

std::string DanfeInput::FirstInfNFeId(const XmlNode& element) {
    const xmlNode* root = element.Raw();
    // The walk starts at element itself, so the first infNFe in document order at or below it
    // wins.
    for (const xmlNode* node = root; node != nullptr; node = NextInside(node, root)) {
        if (!IsNFeElement(node, "infNFe")) continue;
        // An Id with a namespace prefix is another attribute than the one XPath's @Id selects.
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns == nullptr &&
                std::strcmp(reinterpret_cast<const char*>(attribute->name), "Id") == 0) {
                // The attribute is wrapped as an XmlNode only to read its text.
                return XmlNode(element.Document(),
                               reinterpret_cast<xmlNode*>(const_cast<xmlAttr*>(attribute)))
                    .Text();
            }
        }
    }
    return "";
}

std::vector<XmlNode> DanfeInput::Items(const XmlNode& infNFe) {
    std::vector<XmlNode> items;
    if (!infNFe) return items;
    // Only direct children are taken; det elements nested deeper are not items.
    for (xmlNode* child = infNFe.Raw()->children; child != nullptr; child = child->next) {
        if (IsNFeElement(child, "det")) items.emplace_back(infNFe.Document(), child);
    }
    return items;
}

}  // namespace trevolan
