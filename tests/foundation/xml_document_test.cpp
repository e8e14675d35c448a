/*
 * Tests of TvlxCustomXML loading and writing text. GetXml keeps the declaration's version and
 * standalone and ends each top-level node with a CRLF. Whitespace between elements is stripped
 * unless preserved, malformed text raises the base Exception and empties the document, LoadXml
 * returns false instead, and AddNameSpace replaces the prefix bindings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions.h"
#include "foundation/xml_document.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::TemporaryFolder;

// The declaration loses its encoding, each top-level node ends in CRLF, whitespace-only text goes,
// and &#233; is written as the character.
TEST(XmlDocumentTest, SerialisesWithTheDeclarationRuleAndALineBreakAfterEachTopLevelNode) {
    struct Case {
        const char* name;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"no declaration", "<a><b>x</b></a>", "<a><b>x</b></a>\r\n"},
        {"plain declaration", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?>\r\n<a/>\r\n"},
        {"encoding dropped", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>ç</a>",
         "<?xml version=\"1.0\"?>\r\n<a>ç</a>\r\n"},
        {"standalone kept", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a/>",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<a/>\r\n"},
        {"every top-level node", "<!--c--><a>1</a><?pi x?>",
         "<!--c-->\r\n<a>1</a>\r\n<?pi x?>\r\n"},
        {"no indentation added", "<a>\n  <b>1</b>\n</a>", "<a><b>1</b></a>\r\n"},
        {"escaping", "<a t=\"&quot;&lt;\">&amp;&lt;&#233;</a>",
         "<a t=\"&quot;&lt;\">&amp;&lt;é</a>\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so no load carries into the next.
        TvlxCustomXML document;
        document.SetXml(c.source);
        EXPECT_EQ(document.GetXml(), c.expected) << c.name;
    }
}

TEST(XmlDocumentTest, WhiteSpaceBetweenElementsIsStrippedUnlessPreserved) {
    const char* text = "<a>\n  <b> x </b>\n</a>";
    TvlxCustomXML stripped;
    stripped.SetXml(text);
    EXPECT_EQ(stripped.GetXml(), "<a><b> x </b></a>\r\n");

    TvlxCustomXML preserved;
    // Set before SetXml; " x " is kept in both because it is not whitespace alone.
    preserved.SetWhiteSpace(WhiteSpace::Preserve);
    preserved.SetXml(text);
    EXPECT_EQ(preserved.GetXml(), "<a>\n  <b> x </b>\n</a>\r\n");
}

TEST(XmlDocumentTest, TextIsReadAsUtf8WhateverTheDeclarationSays) {
    TvlxCustomXML document;
    // UTF-8 bytes under a declaration naming ISO-8859-1 come back unchanged.
    document.SetXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Ação</a>");
    EXPECT_EQ(document.DocumentElement().Text(), "Ação");
}

TEST(XmlDocumentTest, MalformedTextRaisesTheBaseExceptionWithReasonAndLineAndLogsNothing) {
    TemporaryFolder folder;
    // Points the program folder at the temporary folder, so the log check below looks there.
    ProgramFolderOverride programFolder(folder.Path());
    TvlxCustomXML document;
    document.SetXml("<ok/>");
    try {
        document.SetXml("<a>\n<b>text</c>\n</a>");
        FAIL() << "no exception";
    } catch (const EvlxException&) {
        FAIL() << "a parse failure is not an NF-e exception";
    } catch (const Exception& failure) {
        EXPECT_STREQ(failure.ClassName(), "Exception");
        EXPECT_TRUE(failure.Message().starts_with("could not load xml ")) << failure.Message();
        EXPECT_NE(failure.Message().find("mismatch"), std::string::npos) << failure.Message();
        EXPECT_TRUE(failure.Message().ends_with(" [<b>text</c>]")) << failure.Message();
    }
    // The document loaded before the failure is gone.
    EXPECT_EQ(document.GetXml(), "");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "nfe_exception.log"));

    EXPECT_THROW(document.SetXml(""), Exception);
    EXPECT_THROW(document.SetXml("<p:a/>"), Exception);  // undeclared prefix
    EXPECT_THROW(document.SetXml("plain text"), Exception);
}

TEST(XmlDocumentTest, LoadXmlReportsFailureWithoutRaising) {
    TvlxCustomXML document;
    EXPECT_TRUE(document.LoadXml("<a/>"));
    // After the false return the document is empty and its root is a null node.
    EXPECT_FALSE(document.LoadXml("<a>"));
    EXPECT_EQ(document.GetXml(), "");
    EXPECT_TRUE(document.DocumentElement().IsNull());
}

TEST(XmlDocumentTest, ExternalEntitiesAndDtdsAreNeverRead) {
    TemporaryFolder folder;
    const std::string secret = folder.Write("secret.txt", "TOP-SECRET-CONTENT");
    const std::string dtd =
        folder.Write("evil.dtd", "<!ENTITY fromdtd SYSTEM \"file://" + secret + "\">");
    const std::string inlineEntity =
        "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]><r>before&xxe;after</r>";
    const std::string externalDtd =
        "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>before&fromdtd;after</r>";
    // One entity is declared inside the text and one in an external file that names the secret.
    for (const std::string& text : {inlineEntity, externalDtd}) {
        TvlxCustomXML document;
        document.SetXml(text);
        // Both load, the references expand to nothing so the text reads "beforeafter", and nothing
        // from the file appears.
        EXPECT_EQ(document.DocumentElement().Text(), "beforeafter") << text;
        EXPECT_EQ(document.GetXml().find("TOP-SECRET"), std::string::npos) << text;
    }
}

TEST(XmlDocumentTest, NamespaceBindingsAcceptBothQuotesAndSeveralDeclarations) {
    TvlxCustomXML document;
    document.AddNameSpace(
        "xmlns:kvt=\"http://www.portalfiscal.inf.br/nfe\"  "
        "xmlns:na='http://www.w3.org/2000/09/xmldsig#'");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kvt", "http://www.portalfiscal.inf.br/nfe"},
        {"na", "http://www.w3.org/2000/09/xmldsig#"}};
    EXPECT_EQ(document.SelectionNamespaces(), expected);

    // A later call replaces the bindings, leaving one.
    document.AddNameSpace("xmlns:x='urn:x'");
    EXPECT_EQ(document.SelectionNamespaces().size(), 1u);
    // A declaration without "xmlns:" or with an unclosed quote raises XmlLibraryError.
    EXPECT_THROW(document.AddNameSpace("kvt=urn:x"), XmlLibraryError);
    EXPECT_THROW(document.AddNameSpace("xmlns:kvt=\"urn:x"), XmlLibraryError);
}

}  // namespace
}  // namespace trevolan
