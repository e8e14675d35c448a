#include "danfe/danfe_dados_input_p.h"

#include <cstring>

namespace trevolan {

namespace {

bool IsNFeElement(const xmlNode* node, const char* localName) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0 &&
           std::string_view(reinterpret_cast<const char*>(node->ns->href)) == kNFeNamespace;
}

// The next node after node in document order, staying inside root.
const xmlNode* NextInside(const xmlNode* node, const xmlNode* root) {
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) return node->children;
    while (node != root) {
        if (node->next != nullptr) return node->next;
        node = node->parent;
    }
    return nullptr;
}

bool DeclaredBetween(const xmlNs* ns, const xmlNode* node, const xmlNode* root) {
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
        if (inherited->prefix != nullptr) return false;
        for (const xmlNs* declared = root->nsDef; declared != nullptr; declared = declared->next) {
            if (declared == inherited || declared->prefix == nullptr) inherited = nullptr;
        }
    }
    for (const xmlNode* node = root; node != nullptr; node = NextInside(node, root)) {
        if (node->type != XML_ELEMENT_NODE) continue;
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

}  // namespace

DanfeInput::DanfeInput(std::string_view preparedXml) {
    xpath_.SetMarkup(Markup::ContentOnly);
    xpath_.SetWrappedXml(preparedXml, kInputWrapper);
    xpath_.AddNameSpace(kNFeNamespaceBinding);
    xpath_.SelectNodes(".//kvt:infNFe");
    infNFe_ = xpath_.GetSelectedNodes();
}

XmlNode DanfeInput::Note(NoteKind kind, int index) {
    if (index < 0) return XmlNode();
    const XmlNode infNFe = infNFe_.Item(static_cast<std::size_t>(index));
    if (kind == NoteKind::InfNFe || !infNFe) return infNFe;
    // A note's authorisation is the protocol beside it, never that of another note of the file.
    for (xmlNode* node = infNFe.Raw()->parent; node != nullptr && node->type == XML_ELEMENT_NODE;
         node = node->parent) {
        if (IsNFeElement(node, "nfeProc")) return XmlNode(infNFe.Document(), node);
    }
    return XmlNode();
}

const std::string& DanfeInput::ContentText() {
    if (!contentText_) contentText_ = DumpXmlNode(xpath_.DocumentElement().Raw());
    return *contentText_;
}

const TaggedText& DanfeInput::NoteTags(NoteKind kind, int index) {
    static const TaggedText none{std::string_view()};
    const XmlNode note = Note(kind, index);
    if (!note) return none;
    auto& entries = kind == NoteKind::InfNFe ? infNFeEntries_ : nfeProcEntries_;
    const auto slot = static_cast<std::size_t>(index);
    if (entries.size() <= slot) entries.resize(slot + 1);
    if (!entries[slot]) {
        // The note's dump is cut from the dump of the whole content rather than made again.
        const bool plainDump = IsPlainDump(note);
        const std::string_view dump = plainDump ? ContentSlice(note.Raw()) : std::string_view();
        entries[slot] = std::make_unique<NoteEntry>(
            dump.empty() ? ElementText(note) : WithInheritedDefault(note.Raw(), dump), plainDump);
    }
    return entries[slot]->tags;
}

bool DanfeInput::IsPlainDump(const XmlNode& element) {
    const xmlNode* node = element.Raw();
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           OnlyInheritsItsDefaultNamespace(node);
}

std::string DanfeInput::WithInheritedDefault(const xmlNode* node, std::string_view dump) {
    bool declaredHere = node->ns == nullptr;
    for (const xmlNs* declared = node->nsDef; declared != nullptr; declared = declared->next) {
        if (declared->prefix == nullptr) declaredHere = true;
    }
    if (declaredHere) return std::string(dump);
    // The dump starts with "<" and the element's name.
    const std::size_t afterName = 1 + std::strlen(reinterpret_cast<const char*>(node->name));
    const std::string declaration = " xmlns=\"" + XmlText(node->ns->href) + "\"";
    std::string text;
    text.reserve(dump.size() + declaration.size());
    text.append(dump.substr(0, afterName)).append(declaration).append(dump.substr(afterName));
    return text;
}

std::string DanfeInput::ElementText(const XmlNode& element) {
    if (!IsPlainDump(element)) return element.Xml();
    return WithInheritedDefault(element.Raw(), DumpXmlNode(element.Raw()));
}

std::vector<NoteItem> DanfeInput::NoteItems(int index) {
    std::vector<NoteItem> items;
    const XmlNode infNFe = Note(NoteKind::InfNFe, index);
    if (!infNFe) return items;
    const TaggedText& noteTags = NoteTags(NoteKind::InfNFe, index);
    const bool noteIsPlainDump = infNFeEntries_[static_cast<std::size_t>(index)]->plainDump;
    const std::vector<std::string_view> children =
        noteIsPlainDump ? ChildElementTexts(noteTags.Text()) : std::vector<std::string_view>();
    std::size_t child = 0;
    for (xmlNode* node = infNFe.Raw()->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::size_t position = child++;
        if (!IsNFeElement(node, "det")) continue;
        XmlNode det(infNFe.Document(), node);
        // A child's dump is the same text inside its parent's dump as on its own.
        std::string text = noteIsPlainDump && position < children.size() && IsPlainDump(det)
                               ? WithInheritedDefault(node, children[position])
                               : ElementText(det);
        items.push_back({std::move(det), std::move(text)});
    }
    return items;
}

std::string_view DanfeInput::ContentSlice(const xmlNode* element) {
    const xmlNode* root = xpath_.DocumentElement().Raw();
    std::vector<std::size_t> path;
    for (const xmlNode* node = element; node != root; node = node->parent) {
        if (node == nullptr || node->type != XML_ELEMENT_NODE) return {};
        std::size_t position = 0;
        for (const xmlNode* sibling = node->prev; sibling != nullptr; sibling = sibling->prev) {
            if (sibling->type == XML_ELEMENT_NODE) ++position;
        }
        path.push_back(position);
    }
    std::string_view text = ContentText();
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        const std::vector<std::string_view> children = ChildElementTexts(text);
        if (*step >= children.size()) return {};
        text = children[*step];
    }
    return text;
}

std::vector<std::string_view> DanfeInput::ChildElementTexts(std::string_view dump) {
    // In a dump of content only, every "<" opens a tag: text and attribute values write it as
    // "&lt;", and there are no comments, processing instructions or CDATA sections.
    std::vector<std::string_view> children;
    int depth = 0;
    std::size_t childStart = 0;
    for (std::size_t open = dump.find('<'); open != std::string_view::npos;
         open = dump.find('<', open + 1)) {
        const std::size_t close = dump.find('>', open);
        if (close == std::string_view::npos) break;
        const bool isEnd = dump[open + 1] == '/';
        const bool isEmpty = !isEnd && dump[close - 1] == '/';
        if (isEnd) {
            --depth;
            if (depth == 1) children.push_back(dump.substr(childStart, close + 1 - childStart));
        } else {
            if (depth == 1) childStart = open;
            if (isEmpty) {
                if (depth == 1) children.push_back(dump.substr(open, close + 1 - open));
            } else {
                ++depth;
            }
        }
        open = close;
    }
    return children;
}

std::string DanfeInput::FirstInfNFeId(const XmlNode& element) {
    const xmlNode* root = element.Raw();
    for (const xmlNode* node = root; node != nullptr; node = NextInside(node, root)) {
        if (!IsNFeElement(node, "infNFe")) continue;
        // An Id with a namespace prefix is another attribute than the one XPath's @Id selects.
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns == nullptr &&
                std::strcmp(reinterpret_cast<const char*>(attribute->name), "Id") == 0) {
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
    for (xmlNode* child = infNFe.Raw()->children; child != nullptr; child = child->next) {
        if (IsNFeElement(child, "det")) items.emplace_back(infNFe.Document(), child);
    }
    return items;
}

}  // namespace trevolan
