/*
 * Checks that DumpContent writes the same text as libxml2's xmlNodeDump for a tree, and that each
 * element span it records cuts out that element's own library dump. ExpectSameAsLibrary wraps a
 * sample in a content-only root, dumps it both ways, then walks the tree in document order,
 * matching the n-th element it meets against the n-th span. The samples cover escapes, CDATA,
 * comments, processing instructions, namespaces, a built invoice and, when the folder is present,
 * shared sample invoices.
 */
#include "danfe/content_dump_p.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "danfe/danfe_values.h"
#include "danfe_test_support.h"
#include "fixtures/nfe_fixture.h"
#include "foundation/xml/libxml_handles.h"
#include "foundation/xml/xml_document.h"
#include "foundation/xml/xml_text.h"

namespace trevolan::testing {
namespace {

// Dumps the node at level 0 with formatting off, so no indentation is added; a negative return
// fails the check, but the buffer's content is still returned.
std::string LibraryDump(xmlNode* node) {
    XmlBufferPtr buffer(xmlBufferCreate());
    EXPECT_GE(xmlNodeDump(buffer.get(), node->doc, node, 0, 0), 0);
    return XmlText(xmlBufferContent(buffer.get()));
}

// The dump and every span must be the library's own dump of the whole and of each element,
// since the readers index this text as if the library had written it.
void ExpectSameAsLibrary(const std::string& content) {
    // A content-only parse keeps the samples' comments, processing instructions and CDATA out of
    // the node kinds the dump meets here.
    TvlxCustomXML document;
    document.SetMarkup(Markup::ContentOnly);
    document.SetWrappedXml("<root>" + content + "</root>", "root");
    xmlNode* root = document.DocumentElement().Raw();
    const ContentDump dump = DumpContent(root, content.size());
    ASSERT_EQ(dump.text, LibraryDump(root));

    std::size_t span = 0;
    // Pre-order walk: enter an element's children first, else climb to the nearest ancestor that
    // has a next sibling; getting back to root ends it, so spans are expected in document order,
    // root's first.
    for (xmlNode* node = root; node != nullptr;) {
        if (node->type == XML_ELEMENT_NODE) {
            ASSERT_LT(span, dump.spans.size());
            const ElementSpan& found = dump.spans[span];
            EXPECT_EQ(dump.text.substr(found.begin, found.end - found.begin), LibraryDump(node));
            ++span;
        }
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node != root && node->next == nullptr) node = node->parent;
        node = node == nullptr || node == root ? nullptr : node->next;
    }
    EXPECT_EQ(span, dump.spans.size());
    // Root's next index is one past the last span, so every span lies inside root's subtree.
    EXPECT_EQ(dump.spans.front().next, dump.spans.size());
}

TEST(ContentDumpTest, WritesWhatTheLibraryWrites) {
    const char* const contents[] = {
        "<a>plain</a><b/><c></c>",
        "<a>&lt;&gt;&amp;&quot;&apos; &#13; &#10;&#9;\r\n\t]]&gt; ã €</a>",
        "<a x=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13;\" y='ã €' z=\"\"/>",
        "<a><![CDATA[<b>&amp;</b>]]></a><!-- gone --><?pi gone?>",
        "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:x=\"1\"><b xmlns=\"\"><p:c/></b></p:a>",
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">"
        "<det nItem=\"1\"><prod><xProd>A &amp; B</xProd></prod></det>\n  <det nItem=\"2\"/>"
        "</infNFe></NFe>",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        ExpectSameAsLibrary(content);
    }
    // The built note is stripped of its XML declaration because a declaration cannot stand inside
    // the wrapping root element.
    ExpectSameAsLibrary(RemoveXmlDeclarations(AuthorisedNote()));
}

// A content-only parse makes nothing but elements and text; anything else in a tree is written
// by the library itself.
TEST(ContentDumpTest, LeavesOtherNodesToTheLibrary) {
    TvlxCustomXML document;
    document.SetXml("<a><b>x</b></a>");
    xmlNode* root = document.DocumentElement().Raw();
    // Added after parsing, the comment and processing instruction are nodes DumpContent did not
    // get from a content-only parse and must hand to the library.
    xmlAddChild(root, xmlNewDocComment(root->doc, reinterpret_cast<const xmlChar*>(" c ")));
    xmlAddChild(root->children, xmlNewDocPI(root->doc, reinterpret_cast<const xmlChar*>("pi"),
                                            reinterpret_cast<const xmlChar*>("data")));
    const ContentDump dump = DumpContent(root, 0);
    EXPECT_EQ(dump.text, LibraryDump(root));
    // Only a and b get spans; the added nodes get none, yet b's span still covers its processing
    // instruction.
    ASSERT_EQ(dump.spans.size(), 2u);
    EXPECT_EQ(dump.text.substr(dump.spans[1].begin, dump.spans[1].end - dump.spans[1].begin),
              "<b>x<?pi data?></b>");
}

TEST(ContentDumpTest, WritesTheOutsideSamplesAsTheLibraryDoes) {
    const std::string folder = SharedSamplesFolder();
    // An empty folder path means the samples are absent, and the test is skipped rather than
    // failed.
    if (folder.empty()) GTEST_SKIP() << "the shared sample invoices are not available";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().string());
        ExpectSameAsLibrary(RemoveXmlDeclarations(ReadFile(entry.path().string())));
    }
}

}  // namespace
}  // namespace trevolan::testing
