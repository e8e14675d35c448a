/*
 * Serialises a libxml2 node tree into one string and records, for every element, a span giving
 * where its text begins and ends and the index of the first span after its descendants.
 * ContentWriter walks the tree recursively: Node sends elements to Element, escapes text nodes
 * itself and gives any other node to xmlNodeDump. Element pushes its span before writing anything,
 * so spans come in document order, and fills in the span's end and next only after its children
 * are written. For example, "<a><b/></a>" gives a {0, 11, 2} and b {3, 7, 2}. Attribute values go
 * through the library's escaping in one reused buffer.
 */
#include "danfe/content_dump_p.h"

#include <string_view>

#include "foundation/xml/libxml_handles.h"
#include "foundation/xml/xml_text.h"

namespace trevolan {

namespace {

// A null pointer gives an empty view, so a missing prefix or name appends nothing.
std::string_view View(const xmlChar* text) {
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text))
                           : std::string_view();
}

class ContentWriter {
public:
    explicit ContentWriter(ContentDump& dump) : dump_(dump) {}

    void Node(const xmlNode* node) {
        switch (node->type) {
            case XML_ELEMENT_NODE:
                Element(node);
                break;
            case XML_TEXT_NODE:
                Escaped(View(node->content));
                break;
            default:
                // Nothing else stands in a content-only document; should it, the library writes it.
                ByLibrary(node);
                break;
        }
    }

private:
    void Element(const xmlNode* element) {
        std::string& text = dump_.text;
        // The span is kept by index, not by reference, because the children's push_back calls can
        // reallocate the vector.
        const std::size_t span = dump_.spans.size();
        dump_.spans.push_back({text.size(), 0, 0});
        text += '<';
        QualifiedName(element->ns, element->name);
        for (const xmlNs* declared = element->nsDef; declared != nullptr;
             declared = declared->next) {
            Declaration(declared);
        }
        for (const xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            Attribute(attribute);
        }
        // An element with no child node is written as "<name/>".
        if (element->children == nullptr) {
            text += "/>";
        } else {
            text += '>';
            for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
                Node(child);
            }
            text += "</";
            QualifiedName(element->ns, element->name);
            text += '>';
        }
        // Both fields are set after the children, so next is one past the span of the last
        // descendant, or span + 1 when there is none.
        dump_.spans[span].end = text.size();
        dump_.spans[span].next = dump_.spans.size();
    }

    void QualifiedName(const xmlNs* ns, const xmlChar* name) {
        if (ns != nullptr && ns->prefix != nullptr) {
            dump_.text.append(View(ns->prefix)).append(1, ':');
        }
        dump_.text.append(View(name));
    }

    void Declaration(const xmlNs* declared) {
        // A declaration without a URI is skipped, and so is one with the "xml" prefix.
        if (declared->href == nullptr || View(declared->prefix) == "xml") return;
        std::string& text = dump_.text;
        text += " xmlns";
        if (declared->prefix != nullptr) text.append(1, ':').append(View(declared->prefix));
        text += '=';
        // The parser refuses a namespace URI with a quote in it.
        text.append(1, '"').append(View(declared->href)).append(1, '"');
    }

    void Attribute(const xmlAttr* attribute) {
        dump_.text += ' ';
        QualifiedName(attribute->ns, attribute->name);
        dump_.text += "=\"";
        // Only text and entity-reference children are written; any other child of an attribute
        // adds nothing.
        for (const xmlNode* child = attribute->children; child != nullptr; child = child->next) {
            if (child->type == XML_TEXT_NODE) {
                // Attribute values follow the library's own escaping, which depends on the
                // document's encoding; there are few of them.
                if (!attributeBuffer_) attributeBuffer_.reset(xmlBufferCreate());
                // The buffer is created on first use and emptied before each value, so one
                // allocation serves every attribute.
                xmlBufferEmpty(attributeBuffer_.get());
                xmlAttrSerializeTxtContent(attributeBuffer_.get(), attribute->doc,
                                           const_cast<xmlAttr*>(attribute), child->content);
                dump_.text.append(View(xmlBufferContent(attributeBuffer_.get())));
            } else if (child->type == XML_ENTITY_REF_NODE) {
                // An entity reference is written back as "&name;" and is not expanded.
                dump_.text.append(1, '&').append(View(child->name)).append(1, ';');
            }
        }
        dump_.text += '"';
    }

    // A plain loop: find_first_of over a set of characters searches the set for every byte.
    void Escaped(std::string_view content) {
        std::string& text = dump_.text;
        std::size_t from = 0;
        for (std::size_t at = 0; at < content.size(); ++at) {
            std::string_view reference;
            switch (content[at]) {
                case '<':
                    reference = "&lt;";
                    break;
                case '>':
                    reference = "&gt;";
                    break;
                case '&':
                    reference = "&amp;";
                    break;
                // The reference keeps the carriage return, which XML line-end handling would
                // otherwise turn into a line feed when the text is parsed again.
                case '\r':
                    reference = "&#13;";
                    break;
                default:
                    continue;
            }
            // The unchanged run since the last special character goes first, then its reference:
            // "a<b" becomes "a&lt;b".
            text.append(content.substr(from, at - from)).append(reference);
            from = at + 1;
        }
        // This appends the tail after the last escaped character, or the whole content when
        // nothing needed escaping.
        text.append(content.substr(from));
    }

    void ByLibrary(const xmlNode* node) {
        XmlBufferPtr buffer(xmlBufferCreate());
        // A negative result throws XmlLibraryError, and nothing from this node is appended.
        if (xmlNodeDump(buffer.get(), node->doc, const_cast<xmlNode*>(node), 0, 0) < 0) {
            throw XmlLibraryError("could not serialise xml");
        }
        dump_.text.append(View(xmlBufferContent(buffer.get())));
    }

    ContentDump& dump_;
    XmlBufferPtr attributeBuffer_;
};

}  // namespace

ContentDump DumpContent(const xmlNode* root, std::size_t expectedSize) {
    ContentDump dump;
    // One eighth more than the input is reserved. For an 8000-byte input that is 9000 bytes of
    // text and 320 spans.
    dump.text.reserve(expectedSize + expectedSize / 8);
    // An element of an invoice takes some 25 bytes of text.
    dump.spans.reserve(expectedSize / 25);
    // The scope is held for the whole walk, including the library calls for attributes and other
    // nodes.
    const XmlErrorScope quiet;
    ContentWriter(dump).Node(root);
    return dump;
}

}  // namespace trevolan
