/*
 * Tests of TvlxXPath, which loads text with SetXml, binds prefixes with AddNameSpace and then
 * evaluates expressions. SelectSingleNode and SelectNodes return whether anything matched and
 * store the result, replacing the earlier one, for GetSelectedNode and GetSelectedNodes. A
 * selected node's Xml writes it as standalone text that declares the namespaces it inherits.
 * Selections outlive a reload, and expressions the library rejects raise XmlLibraryError naming
 * their own fault.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "fixtures/nfe_fixture.h"
#include "foundation/xml/xpath.h"

namespace trevolan {
namespace {

using testing::MakeSignedNFe;
using testing::NFeFixture;

// The default namespace on nfeProc puts every element in it, so the expressions reach them only
// through a bound prefix, kvt in these tests.
constexpr const char* kNote =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
    "<NFe><infNFe versao=\"2.00\" Id=\"NFe123\"><det nItem=\"1\"><xProd>Ação</xProd></det>"
    "<det nItem=\"2\"><xProd>B</xProd></det></infNFe></NFe></nfeProc>";

TEST(XPathTest, FindsNodesOfADefaultNamespacedDocumentThroughTheKvtBinding) {
    TvlxXPath xpath;
    xpath.SetXml(kNote);
    xpath.AddNameSpace(kNFeNamespaceBinding);

    // For an attribute node, Text gives the value and Xml gives name="value".
    ASSERT_TRUE(xpath.SelectSingleNode(".//kvt:infNFe/@Id"));
    EXPECT_EQ(xpath.GetSelectedNode().Text(), "NFe123");
    EXPECT_EQ(xpath.GetSelectedNode().Xml(), "Id=\"NFe123\"");
    ASSERT_TRUE(xpath.SelectSingleNode(".//kvt:nfeProc/@versao"));
    EXPECT_EQ(xpath.GetSelectedNode().Text(), "2.00");

    ASSERT_TRUE(xpath.SelectNodes(".//kvt:infNFe/kvt:det"));
    ASSERT_EQ(xpath.GetSelectedNodes().Length(), 2u);
    EXPECT_EQ(xpath.GetSelectedNodes().Item(0).GetAttribute("nItem"), "1");
    EXPECT_EQ(xpath.GetSelectedNodes().Item(1).Text(), "B");
    // An index past the end gives a null node.
    EXPECT_TRUE(xpath.GetSelectedNodes().Item(2).IsNull());
}

TEST(XPathTest, AMissReplacesTheEarlierSelection) {
    TvlxXPath xpath;
    xpath.SetXml(kNote);
    xpath.AddNameSpace(kNFeNamespaceBinding);
    ASSERT_TRUE(xpath.SelectSingleNode(".//kvt:det"));
    // Both selections hold hits, so the misses below show that they are replaced.
    ASSERT_TRUE(xpath.SelectNodes(".//kvt:det"));

    EXPECT_FALSE(xpath.SelectSingleNode(".//kvt:protNFe"));
    EXPECT_TRUE(xpath.GetSelectedNode().IsNull());
    EXPECT_FALSE(xpath.SelectNodes(".//kvt:protNFe"));
    EXPECT_TRUE(xpath.GetSelectedNodes().Empty());
    // Without the binding's prefix the default namespace hides every element.
    EXPECT_FALSE(xpath.SelectSingleNode(".//det"));
}

TEST(XPathTest, AnInnerNodeCarriesTheNamespacesItInheritsAndParsesOnItsOwn) {
    TvlxXPath xpath;
    xpath.SetXml(kNote);
    xpath.AddNameSpace(kNFeNamespaceBinding);
    ASSERT_TRUE(xpath.SelectSingleNode(".//kvt:det"));
    // The cut node declares the default namespace it inherits from nfeProc, so it parses alone and
    // kvt still finds it.
    const std::string text = xpath.GetSelectedNode().Xml();
    EXPECT_EQ(
        text,
        "<det xmlns=\"http://www.portalfiscal.inf.br/nfe\" nItem=\"1\"><xProd>Ação</xProd></det>");

    TvlxXPath inner;
    inner.SetXml(text);
    inner.AddNameSpace(kNFeNamespaceBinding);
    EXPECT_TRUE(inner.SelectSingleNode(".//kvt:det/kvt:xProd"));
}

TEST(XPathTest, ASignedNFeCutFromItsProtocolIsByteForByteTheSignedText) {
    const NFeFixture note = MakeSignedNFe();
    TvlxXPath xpath;
    xpath.SetXml(note.xml);
    xpath.AddNameSpace(kNFeNamespaceBinding);
    ASSERT_TRUE(xpath.SelectSingleNode(".//kvt:NFe"));

    // The expected text is the source from "<NFe " through "</NFe>", so Xml must reproduce the
    // signed element byte for byte.
    const std::size_t start = note.xml.find("<NFe ");
    const std::size_t end = note.xml.find("</NFe>") + std::string("</NFe>").size();
    EXPECT_EQ(xpath.GetSelectedNode().Xml(), note.xml.substr(start, end - start));
}

TEST(XPathTest, PrefixedNamespacesAreDeclaredOnTheCutNodeToo) {
    TvlxXPath xpath;
    // q is declared on <r> and used only on an attribute, yet the cut node below declares it as
    // well as p.
    xpath.SetXml("<r xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><p:a q:n=\"1\"><p:b/></p:a></r>");
    // The binding serves the expressions; the prefixes in the document come from its own
    // declarations.
    xpath.AddNameSpace("xmlns:p='urn:p'");
    ASSERT_TRUE(xpath.SelectSingleNode("//p:a"));
    EXPECT_EQ(xpath.GetSelectedNode().Xml(),
              "<p:a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:n=\"1\"><p:b/></p:a>");
    EXPECT_EQ(xpath.GetSelectedNode().NodeName(), "p:a");
    EXPECT_EQ(xpath.GetSelectedNode().LocalName(), "a");
    EXPECT_EQ(xpath.GetSelectedNode().NamespaceUri(), "urn:p");
    EXPECT_EQ(xpath.GetSelectedNode().GetAttribute("q:n"), "1");
}

TEST(XPathTest, SelectedNodesOutliveAReload) {
    TvlxXPath xpath;
    xpath.SetXml("<a><b>first</b></a>");
    ASSERT_TRUE(xpath.SelectSingleNode("//b"));
    const XmlNode kept = xpath.GetSelectedNode();
    // The node kept before the reload still reads its old text, and GetSelectedNode still returns
    // the old selection after SetXml.
    xpath.SetXml("<c/>");
    EXPECT_EQ(kept.Text(), "first");
    EXPECT_EQ(xpath.GetSelectedNode().Xml(), "<b>first</b>");
}

TEST(XPathTest, LastChildIsTheLastTopLevelNode) {
    TvlxXPath xpath;
    // Null before anything is loaded; afterwards the last top-level node, which may be a comment.
    EXPECT_TRUE(xpath.GetLastChild().IsNull());
    xpath.SetXml("<a/><!--end-->");
    EXPECT_EQ(xpath.GetLastChild().NodeName(), "#comment");
    xpath.SetXml("<a/>");
    EXPECT_EQ(xpath.GetLastChild().NodeName(), "a");
}

TEST(XPathTest, ExpressionsTheLibraryRejectsRaise) {
    TvlxXPath xpath;
    xpath.SetXml("<a/>");
    // An unfinished predicate, a prefix that AddNameSpace never bound, and count(), whose result
    // is a number rather than nodes, all raise.
    EXPECT_THROW(xpath.SelectSingleNode("//a["), XmlLibraryError);
    EXPECT_THROW(xpath.SelectNodes("//kvt:a"), XmlLibraryError);  // unbound prefix
    EXPECT_THROW(xpath.SelectSingleNode("count(//a)"), XmlLibraryError);
}

// Each rejected expression is named with the library's text for its own fault, in a thread
// where nothing failed before as well as after another document failed to parse.
TEST(XPathTest, ARejectedExpressionIsNamedWithItsOwnFault) {
    const struct {
        const char* expression;
        const char* fault;
    } cases[] = {
        {"//a[@", "Invalid expression"},           {"//a[1", "Invalid predicate"},
        {"//kvt:a", "Undefined namespace prefix"}, {"nofunction(//a)", "Unregistered function"},
        {"//a[\"open", "Unfinished literal"},
    };
    // Each call builds its own TvlxXPath, so the two runs share nothing but the thread.
    const auto check = [&cases] {
        TvlxXPath xpath;
        xpath.SetXml("<a/>");
        for (const auto& [expression, fault] : cases) {
            try {
                xpath.SelectNodes(expression);
                ADD_FAILURE() << expression << " was accepted";
            } catch (const XmlLibraryError& failure) {
                EXPECT_EQ(failure.Message(),
                          "invalid XPath expression " + std::string(expression) + ": " + fault);
            }
        }
    };
    // A new thread starts with no earlier library error. The failed LoadXml between the runs
    // checks that a parse failure's text never stands in for an expression's fault.
    std::thread([&] {
        SCOPED_TRACE("in a fresh thread");
        check();
        SCOPED_TRACE("after a failed parse");
        EXPECT_FALSE(TvlxXPath().LoadXml("<a>"));
        check();
    }).join();
}

TEST(XPathTest, NothingLoadedSelectsNothing) {
    TvlxXPath xpath;
    // With nothing loaded, both selections return false instead of raising.
    EXPECT_FALSE(xpath.SelectSingleNode("//a"));
    EXPECT_FALSE(xpath.SelectNodes("//a"));
}

}  // namespace
}  // namespace trevolan
