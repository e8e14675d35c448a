#include "foundation/xml/xpath.h"

#include <libxml/xpathInternals.h>

#include "platform/format.h"

namespace trevolan {

bool TvlxXPath::SelectSingleNode(std::string_view aXPath) {
    selectedNode_ = Evaluate(aXPath).Item(0);
    return !selectedNode_.IsNull();
}

bool TvlxXPath::SelectNodes(std::string_view aXPath) {
    selectedNodes_ = Evaluate(aXPath);
    return !selectedNodes_.Empty();
}

XmlNode TvlxXPath::GetLastChild() const {
    const SharedXmlDoc& document = Document();
    if (!document) return XmlNode();
    return XmlNode(document, document->last);
}

XmlNodeList TvlxXPath::Evaluate(std::string_view expression) const {
    const SharedXmlDoc& document = Document();
    if (!document) return XmlNodeList();

    // The context's own error callback would receive the error without its text, so the
    // evaluation's errors are taken from the thread's handler, which gets them whole.
    XmlErrorCollector errors;
    const XmlErrorScope collecting(&errors);
    XmlXPathContextPtr context(xmlXPathNewContext(document.get()));
    if (!context) throw XmlLibraryError("could not create an XPath context");
    // With no context node, relative paths such as .//kvt:infNFe would find nothing.
    context->node = reinterpret_cast<xmlNode*>(document.get());
    for (const auto& [prefix, uri] : SelectionNamespaces()) {
        xmlXPathRegisterNs(context.get(), XmlChars(prefix), XmlChars(uri));
    }

    const std::string text(expression);
    XmlXPathObjectPtr result(xmlXPathEvalExpression(XmlChars(text), context.get()));
    CheckXml(result != nullptr, Format("invalid XPath expression %s", {text}), errors);
    if (result->type != XPATH_NODESET) {
        throw XmlLibraryError(Format("XPath expression %s does not select nodes", {text}));
    }

    std::vector<XmlNode> nodes;
    if (xmlNodeSet* set = result->nodesetval; set != nullptr) {
        nodes.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int index = 0; index < set->nodeNr; ++index) {
            xmlNode* node = set->nodeTab[index];
            // Namespace nodes are copies owned by the result, which goes away here.
            if (node != nullptr && node->type != XML_NAMESPACE_DECL) {
                nodes.emplace_back(document, node);
            }
        }
    }
    return XmlNodeList(std::move(nodes));
}

}  // namespace trevolan
