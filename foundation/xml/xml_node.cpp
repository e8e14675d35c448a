#include "foundation/xml/xml_node.h"

#include <libxml/xmlsave.h>

namespace trevolan {

std::string DumpXmlNode(xmlNode* node) {
    const XmlErrorScope quiet;
    XmlBufferPtr buffer(xmlBufferCreate());
    // Grown by doubling: the default scheme grows the buffer by what each write needs, which
    // copies a large node over and over (quadratic where realloc cannot grow in place).
    xmlBufferSetAllocationScheme(buffer.get(), XML_BUFFER_ALLOC_DOUBLEIT);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    if (save == nullptr) throw XmlLibraryError("could not serialise xml");
    xmlSaveTree(save, node);
    xmlSaveClose(save);
    return XmlText(xmlBufferContent(buffer.get()));
}

namespace {

// An element copied into a document of its own, as its root, picks up a declaration on the
// root for every namespace it or its attributes use that only its ancestors declared; the
// declarations inside it are copied as they are. (xmlReconciliateNs is not used: it renames a
// nested default namespace to a made-up prefix.)
std::string DumpElementWithNamespaces(xmlNode* element) {
    if (element->parent == nullptr || element->parent->type == XML_DOCUMENT_NODE) {
        return DumpXmlNode(element);
    }
    XmlDocPtr copy(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* clone = xmlDocCopyNode(element, copy.get(), 1);
    if (clone == nullptr) throw XmlLibraryError("could not serialise xml");
    xmlDocSetRootElement(copy.get(), clone);
    return DumpXmlNode(clone);
}

std::string DumpDocument(xmlDoc* document) {
    std::string text;
    // standalone is -1 when the source had no XML declaration.
    if (document->standalone != -1) {
        text += "<?xml version=\"";
        text += document->version ? XmlText(document->version) : std::string("1.0");
        text += "\"";
        if (document->standalone == 1) text += " standalone=\"yes\"";
        if (document->standalone == 0) text += " standalone=\"no\"";
        text += "?>\r\n";
    }
    for (xmlNode* child = document->children; child != nullptr; child = child->next) {
        text += DumpXmlNode(child);
        text += "\r\n";
    }
    return text;
}

std::string AttributeText(const xmlAttr* attribute) {
    // A value of one text node is that node's text, as the library's own reading gives it.
    const xmlNode* value = attribute->children;
    if (value != nullptr && value->next == nullptr && value->type == XML_TEXT_NODE)
        return XmlText(value->content);
    XmlCharPtr content(xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute)));
    return XmlText(content.get());
}

// Whether the library's text is exactly expected. Most names differ in their first character,
// so the walk stops there without measuring the text.
bool IsWholeText(const xmlChar* text, std::string_view expected) {
    for (std::size_t index = 0; index < expected.size(); ++index)
        if (text[index] != static_cast<xmlChar>(expected[index]) || text[index] == 0) return false;
    return text[expected.size()] == 0;
}

std::string QualifiedName(const xmlNode* node) {
    std::string name = XmlText(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        name = XmlText(node->ns->prefix) + ":" + name;
    }
    return name;
}

}  // namespace

XmlNode::XmlNode(SharedXmlDoc document, xmlNode* node)
    : document_(node ? std::move(document) : SharedXmlDoc()), node_(node) {}

std::string XmlNode::NodeName() const {
    if (node_ == nullptr) return "";
    switch (node_->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            return QualifiedName(node_);
        case XML_TEXT_NODE:
            return "#text";
        case XML_CDATA_SECTION_NODE:
            return "#cdata-section";
        case XML_COMMENT_NODE:
            return "#comment";
        case XML_DOCUMENT_NODE:
            return "#document";
        default:
            return XmlText(node_->name);
    }
}

std::string XmlNode::LocalName() const { return node_ ? XmlText(node_->name) : std::string(); }

std::string XmlNode::NamespaceUri() const {
    return node_ && node_->ns && node_->type != XML_DOCUMENT_NODE ? XmlText(node_->ns->href)
                                                                  : std::string();
}

std::string XmlNode::Text() const {
    if (node_ == nullptr) return "";
    XmlCharPtr content(xmlNodeGetContent(node_));
    return XmlText(content.get());
}

std::string XmlNode::Xml() const {
    if (node_ == nullptr) return "";
    switch (node_->type) {
        case XML_DOCUMENT_NODE:
            return DumpDocument(reinterpret_cast<xmlDoc*>(node_));
        case XML_ELEMENT_NODE:
            return DumpElementWithNamespaces(node_);
        case XML_ATTRIBUTE_NODE: {
            // The library writes an attribute with the blank that separates it inside a tag.
            std::string text = DumpXmlNode(node_);
            return text.starts_with(" ") ? text.substr(1) : text;
        }
        default:
            return DumpXmlNode(node_);
    }
}

std::string XmlNode::GetAttribute(std::string_view name) const {
    const xmlAttr* attribute = FindAttribute(name);
    return attribute != nullptr ? AttributeText(attribute) : std::string();
}

std::optional<std::string> XmlNode::FindAttributeValue(std::string_view name) const {
    const xmlAttr* attribute = FindAttribute(name);
    if (attribute == nullptr) return std::nullopt;
    return AttributeText(attribute);
}

bool XmlNode::HasAttribute(std::string_view name) const { return FindAttribute(name) != nullptr; }

const xmlAttr* XmlNode::FindAttribute(std::string_view name) const {
    if (node_ == nullptr || node_->type != XML_ELEMENT_NODE || name.empty()) return nullptr;
    const std::size_t prefixEnd = name.find(':');
    if (prefixEnd == std::string_view::npos) {
        // A name without a prefix matches only an attribute without one: the common walk, kept
        // to a comparison of first characters for most attributes.
        const auto first = static_cast<xmlChar>(name[0]);
        for (const xmlAttr* attribute = node_->properties; attribute != nullptr;
             attribute = attribute->next)
            if (attribute->name[0] == first && IsWholeText(attribute->name, name) &&
                (attribute->ns == nullptr || attribute->ns->prefix == nullptr))
                return attribute;
        return nullptr;
    }
    for (const xmlAttr* attribute = node_->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (attribute->ns == nullptr || attribute->ns->prefix == nullptr) {
            // An attribute outside any namespace may still carry a colon in its name.
            if (IsWholeText(attribute->name, name)) return attribute;
            continue;
        }
        if (IsWholeText(attribute->ns->prefix, name.substr(0, prefixEnd)) &&
            IsWholeText(attribute->name, name.substr(prefixEnd + 1)))
            return attribute;
    }
    return nullptr;
}

XmlNodeList XmlNode::Attributes() const {
    std::vector<XmlNode> attributes;
    if (node_ != nullptr && node_->type == XML_ELEMENT_NODE) {
        for (xmlAttr* attribute = node_->properties; attribute != nullptr;
             attribute = attribute->next) {
            attributes.emplace_back(document_, reinterpret_cast<xmlNode*>(attribute));
        }
    }
    return XmlNodeList(std::move(attributes));
}

XmlNodeList XmlNode::ChildNodes() const {
    std::vector<XmlNode> children;
    if (node_ != nullptr && node_->type != XML_ATTRIBUTE_NODE) {
        for (xmlNode* child = node_->children; child != nullptr; child = child->next) {
            children.emplace_back(document_, child);
        }
    }
    return XmlNodeList(std::move(children));
}

XmlNode XmlNode::FirstChild() const {
    if (node_ == nullptr || node_->type == XML_ATTRIBUTE_NODE) return XmlNode();
    return XmlNode(document_, node_->children);
}

XmlNode XmlNode::LastChild() const {
    if (node_ == nullptr || node_->type == XML_ATTRIBUTE_NODE) return XmlNode();
    return XmlNode(document_, node_->last);
}

XmlNode XmlNode::NextSibling() const {
    if (node_ == nullptr || node_->type == XML_ATTRIBUTE_NODE) return XmlNode();
    return XmlNode(document_, node_->next);
}

XmlNode XmlNode::ParentNode() const {
    if (node_ == nullptr || node_->type == XML_ATTRIBUTE_NODE) return XmlNode();
    return XmlNode(document_, node_->parent);
}

XmlNode XmlNodeList::Item(std::size_t index) const {
    return index < nodes_.size() ? nodes_[index] : XmlNode();
}

}  // namespace trevolan
