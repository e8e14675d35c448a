#pragma once

#include <string_view>

#include "foundation/xml/xml_document.h"
#include "foundation/xml/xml_node.h"

namespace trevolan {

// The namespace of the published NF-e schemas and the text that binds the prefix kvt to it;
// every NF-e query binds it through AddNameSpace and writes kvt: in its paths.
inline constexpr std::string_view kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";
inline constexpr std::string_view kNFeNamespaceBinding =
    "xmlns:kvt=\"http://www.portalfiscal.inf.br/nfe\"";

// XPath 1.0 queries over a loaded document, with the context node set to the document:
//   TvlxXPath xpath;
//   xpath.SetXml(text);
//   xpath.AddNameSpace(kNFeNamespaceBinding);
//   if (xpath.SelectSingleNode(".//kvt:infNFe/@Id")) id = xpath.GetSelectedNode().Text();
// An expression the library rejects, or one that yields no node set, raises XmlLibraryError.
class TvlxXPath : public TvlxCustomXML {
public:
    TvlxXPath() = default;

    // Replaces the selected node with the first match in document order (null when none);
    // true when a node was found.
    bool SelectSingleNode(std::string_view aXPath);
    // Replaces the selected list with every match in document order; true when not empty.
    bool SelectNodes(std::string_view aXPath);

    const XmlNode& GetSelectedNode() const { return selectedNode_; }
    void SetSelectedNode(XmlNode node) { selectedNode_ = std::move(node); }
    const XmlNodeList& GetSelectedNodes() const { return selectedNodes_; }
    void SetSelectedNodes(XmlNodeList nodes) { selectedNodes_ = std::move(nodes); }

    // The document's last top-level node, null when nothing is loaded.
    XmlNode GetLastChild() const;

private:
    XmlNodeList Evaluate(std::string_view expression) const;

    XmlNode selectedNode_;
    XmlNodeList selectedNodes_;
};

}  // namespace trevolan
