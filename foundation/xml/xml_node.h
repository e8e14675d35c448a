#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml/libxml_handles.h"

namespace trevolan {

class XmlNodeList;

// One node written as UTF-8 without declaration or indentation, characters kept as characters.
// Namespaces its ancestors declare are not added (XmlNode::Xml adds them).
std::string DumpXmlNode(xmlNode* node);

// One node of a parsed document (element, attribute, text, ...), or null. It holds a shared
// reference to its document, so it stays valid after the wrapper that selected it reloads or
// goes away; reloading never leaves a dangling node behind.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(SharedXmlDoc document, xmlNode* node);

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

    // The qualified name as written in the source ("ds:Signature", "infNFe"); "#text",
    // "#comment", "#cdata-section" and "#document" for those kinds.
    std::string NodeName() const;
    std::string LocalName() const;
    std::string NamespaceUri() const;

    // An attribute's value; the concatenated text of an element and all its descendants.
    std::string Text() const;
    // The node serialised on its own. An element carries the namespace declarations it inherits,
    // so the text parses as a document by itself; an attribute gives name="value"; the document
    // node gives the whole document's text (TvlxCustomXML::GetXml).
    std::string Xml() const;

    // An attribute by its name as written (a prefixed name includes the prefix); "" when absent.
    std::string GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;
    // The attribute's value, or nothing when the element has no such attribute.
    std::optional<std::string> FindAttributeValue(std::string_view name) const;
    XmlNodeList Attributes() const;

    XmlNodeList ChildNodes() const;
    XmlNode FirstChild() const;
    XmlNode LastChild() const;
    XmlNode NextSibling() const;
    XmlNode ParentNode() const;

    // For code that works on the tree with libxml2 or xmlsec directly.
    xmlNode* Raw() const { return node_; }
    const SharedXmlDoc& Document() const { return document_; }

private:
    // The first attribute whose name as written is name; null when there is none. Names are
    // compared in place, so a look-up builds nothing.
    const xmlAttr* FindAttribute(std::string_view name) const;

    SharedXmlDoc document_;
    xmlNode* node_ = nullptr;
};

// Nodes in document order. Past the end, Item gives a null node.
class XmlNodeList {
public:
    XmlNodeList() = default;
    explicit XmlNodeList(std::vector<XmlNode> nodes) : nodes_(std::move(nodes)) {}

    std::size_t Length() const { return nodes_.size(); }
    bool Empty() const { return nodes_.empty(); }
    XmlNode Item(std::size_t index) const;

    std::vector<XmlNode>::const_iterator begin() const { return nodes_.begin(); }
    std::vector<XmlNode>::const_iterator end() const { return nodes_.end(); }

private:
    std::vector<XmlNode> nodes_;
};

}  // namespace trevolan
