/*
 * Tests of TvlxCustomXML, the document that parses text with SetXml, LoadXml or SetWrappedXml and
 * writes it back with GetXml. Settings such as SetWhiteSpace and SetMarkup are applied before the
 * load they govern. A parse failure raises the base Exception with the message "could not load
 * xml", the parser's reason and a bracketed quote of the failing line, cut to 200 characters, and
 * leaves the document empty; LoadXml reports the same failure as false. Every load refuses a
 * document type declaration. AddNameSpace keeps the prefix bindings that SelectionNamespaces
 * lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_document.h"
#include "platform/text.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::TemporaryFolder;

// The expected strings carry the rules: the declaration keeps only version and standalone,
// dropping the encoding whatever its case; a CRLF follows each top-level node, whether
// declaration, comment, element or instruction; whitespace-only text between elements goes; &#233;
// comes back as the character itself while &amp;, &lt; and &quot; stay escaped.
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
        // A fresh document for each case, so nothing loaded by one case is left for the next.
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
    // Set before SetXml, the order this test relies on; " x " inside <b> survives in both
    // documents because it is not whitespace alone.
    preserved.SetWhiteSpace(WhiteSpace::Preserve);
    preserved.SetXml(text);
    EXPECT_EQ(preserved.GetXml(), "<a>\n  <b> x </b>\n</a>\r\n");
}

TEST(XmlDocumentTest, TextIsReadAsUtf8WhateverTheDeclarationSays) {
    TvlxCustomXML document;
    // The declaration names ISO-8859-1, but "Ação" is written in UTF-8 bytes, and Text returns
    // those same bytes.
    document.SetXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Ação</a>");
    EXPECT_EQ(document.DocumentElement().Text(), "Ação");
}

TEST(XmlDocumentTest, MalformedTextRaisesTheBaseExceptionWithReasonAndLineAndLogsNothing) {
    TemporaryFolder folder;
    // Points the program folder at the temporary folder, so the check at the end can look for a
    // log file there.
    ProgramFolderOverride programFolder(folder.Path());
    TvlxCustomXML document;
    // Something is loaded first, so the empty GetXml after the failure shows that a failed load
    // clears the earlier document.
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
    EXPECT_EQ(document.GetXml(), "");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "nfe_exception.log"));

    // Empty text, a prefix with no declaration and text with no element all fail the same way.
    EXPECT_THROW(document.SetXml(""), Exception);
    EXPECT_THROW(document.SetXml("<p:a/>"), Exception);  // undeclared prefix
    EXPECT_THROW(document.SetXml("plain text"), Exception);
}

TEST(XmlDocumentTest, LoadXmlReportsFailureWithoutRaising) {
    TvlxCustomXML document;
    // After a failed LoadXml the document is empty and DocumentElement is a null node, even though
    // "<a/>" had loaded just before.
    EXPECT_TRUE(document.LoadXml("<a/>"));
    EXPECT_FALSE(document.LoadXml("<a>"));
    EXPECT_EQ(document.GetXml(), "");
    EXPECT_TRUE(document.DocumentElement().IsNull());
}

// The message of the load failure of text, "" when it loads.
std::string LoadFailure(std::string_view text, std::string_view wrapper = "") {
    TvlxCustomXML document;
    try {
        // An empty wrapper loads the text as it stands. An EvlxException gets a prefix, so a
        // comparison of messages shows plainly which kind of exception was raised.
        document.SetWrappedXml(text, wrapper);
        return "";
    } catch (const EvlxException& failure) {
        return "an NF-e exception: " + failure.Message();
    } catch (const Exception& failure) {
        // A base failure must also leave the document empty.
        EXPECT_EQ(document.GetXml(), "");
        return failure.Message();
    }
}

// NF-e documents never carry a document type declaration, and one could hold entities that
// read local files or expand without bound: every load refuses it before reading what it holds.
TEST(XmlDocumentTest, DocumentTypeDeclarationsAreRefusedBeforeAnythingInThemIsRead) {
    TemporaryFolder folder;
    // The file's content must never appear in a message, which would show that the referenced file
    // had been read.
    const std::string secret = folder.Write("secret.txt", "TOP-SECRET-CONTENT");
    const std::string dtd =
        folder.Write("evil.dtd", "<!ENTITY fromdtd SYSTEM \"file://" + secret + "\">");
    // 50 000 references to an entity of 50 000 characters: 2.5 GB once expanded.
    std::string entityBomb = "<!DOCTYPE r [<!ENTITY big \"" + std::string(50000, 'x') + "\">]><r>";
    for (int i = 0; i < 50000; ++i) entityBomb += "&big;";
    entityBomb += "</r>";
    // Each case expects this one message, so the load stops at the declaration and never at an
    // entity.
    const std::string refused =
        "could not load xml a document type declaration (DOCTYPE) is not allowed";
    struct Case {
        const char* name;
        std::string text;
        std::string wrapper;
        std::string quoted;
    };
    // The quote runs from "<!DOCTYPE" to the end of its line: the first case stops at "]>" before
    // the line break, the one-line bomb is cut to its first 200 characters, and the wrapped case
    // leaves out the wrapper's "</root>".
    const Case cases[] = {
        {"external entity",
         "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>\n<r>&xxe;</r>", "",
         "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>"},
        {"external subset",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&fromdtd;</r>", "",
         "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&fromdtd;</r>"},
        {"bare declaration", "<!DOCTYPE r><r/>", "", "<!DOCTYPE r><r/>"},
        {"internal entity used many times", entityBomb, "", entityBomb.substr(0, 200)},
        {"after the root's start", "<r>\n<!DOCTYPE r>\n</r>", "", "<!DOCTYPE r>"},
        {"in wrapped content", "<root><a/>\n<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a></root>",
         "root", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
    };
    for (const Case& test : cases) {
        const std::string message = LoadFailure(test.text, test.wrapper);
        EXPECT_EQ(message, refused + " [" + test.quoted + "]") << test.name;
        EXPECT_EQ(message.find("TOP-SECRET"), std::string::npos) << test.name;
    }
}

// Readers that search a document's text load its content only.
TEST(XmlDocumentTest, ContentOnlyDropsCommentsAndInstructionsAndReadsCdataAsText) {
    // Comments and instructions sit before, inside and after the root, and markup-like text sits
    // in a comment and in a CDATA section.
    const char* text =
        "<?pi before?><!--<dup>0</dup>--><cobr><!--<dup>1</dup>-->"
        "<dup>2</dup>a<?pi x?>b<obs><![CDATA[<dup>3</dup> & more]]></obs></cobr><!--after-->";
    TvlxCustomXML document;
    // ContentOnly drops every comment and instruction and turns the CDATA into escaped text. With
    // the instruction between "a" and "b" gone, the root holds <dup>, the text "ab" and <obs>.
    document.SetMarkup(Markup::ContentOnly);
    document.SetXml(text);
    EXPECT_EQ(document.GetXml(),
              "<cobr><dup>2</dup>ab<obs>&lt;dup&gt;3&lt;/dup&gt; &amp; more</obs></cobr>\r\n");
    // The text on both sides of a dropped node is one text node.
    EXPECT_EQ(document.DocumentElement().ChildNodes().Length(), 3u);

    // With no markup setting, comments and CDATA are kept, so ContentOnly is not the default.
    TvlxCustomXML everything;
    everything.SetXml(text);
    EXPECT_NE(everything.GetXml().find("<!--<dup>1</dup>-->"), std::string::npos);
    EXPECT_NE(everything.GetXml().find("<![CDATA["), std::string::npos);
}

// A file of several notes is loaded inside a wrapper of the caller's; its failures read as the
// file's own.
TEST(XmlDocumentTest, WrappedContentFailuresNeverShowTheWrapper) {
    struct Case {
        const char* content;
        const char* expected;
    };
    // Each content is loaded inside <wrap>…</wrap>, yet the reason, line and quote name only the
    // content: the stray end tag is nfeProc, not wrap, and "<b>x" is quoted without "</wrap>".
    const Case cases[] = {
        {"<nfeProc><NFe><Signature>",
         "could not load xml Premature end of data in tag Signature line 1 "
         "[<nfeProc><NFe><Signature>]"},
        {"<a/>\n<b>x", "could not load xml Premature end of data in tag b line 2 [<b>x]"},
        {"<a/></nfeProc>", "could not load xml Unexpected end tag : nfeProc [<a/></nfeProc>]"},
        {"<a>x</b>",
         "could not load xml Opening and ending tag mismatch: a line 1 and b [<a>x</b>]"},
        {"<a>&e;</a>", "could not load xml Entity 'e' not defined [<a>&e;</a>]"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(LoadFailure("<wrap>" + std::string(test.content) + "</wrap>", "wrap"),
                  test.expected)
            << test.content;
    }
    // Two top-level elements load without fault inside the wrapper.
    EXPECT_EQ(LoadFailure("<wrap><a/><a/></wrap>", "wrap"), "");
    // Text the wrapper does not enclose loads as it stands.
    EXPECT_EQ(LoadFailure("<a/><a/>", "wrap"),
              "could not load xml Extra content at the end of the document [<a/><a/>]");
}

TEST(XmlDocumentTest, AFailureQuotesAtMostTwoHundredCharactersOfItsLine) {
    TemporaryFolder folder;
    ProgramFolderOverride programFolder(folder.Path());
    // A single line of a million characters: only its first 200 are quoted.
    const std::string longLine = "<a>" + std::string(1000000, 'x') + "</b>";
    const std::string accented = "<a>" + std::string(100, 'x');
    std::string accentedLine = accented;
    for (int i = 0; i < 300; ++i) accentedLine += "ç";
    accentedLine += "</b>";
    for (const auto& [text, quoted] :
         {std::pair{longLine, longLine.substr(0, 200)},
          std::pair{"<r>\n" + accentedLine + "\n</r>", Copy(accentedLine, 1, 200)}}) {
        const std::string message = LoadFailure(text);
        ASSERT_TRUE(message.ends_with(" [" + quoted + "]")) << message.substr(0, 300);
        // The message must stay small whatever the length of the line.
        EXPECT_LT(message.size(), 600u);
    }
}

TEST(XmlDocumentTest, NamespaceBindingsAcceptBothQuotesAndSeveralDeclarations) {
    TvlxCustomXML document;
    // Two declarations separated by spaces, one in double and one in single quotes;
    // SelectionNamespaces lists them in the order they were given.
    document.AddNameSpace(
        "xmlns:kvt=\"http://www.portalfiscal.inf.br/nfe\"  "
        "xmlns:na='http://www.w3.org/2000/09/xmldsig#'");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kvt", "http://www.portalfiscal.inf.br/nfe"},
        {"na", "http://www.w3.org/2000/09/xmldsig#"}};
    EXPECT_EQ(document.SelectionNamespaces(), expected);

    // A later call replaces the bindings instead of adding to them, leaving one.
    document.AddNameSpace("xmlns:x='urn:x'");
    EXPECT_EQ(document.SelectionNamespaces().size(), 1u);
    // A declaration without "xmlns:" and one whose quote is never closed both raise
    // XmlLibraryError.
    EXPECT_THROW(document.AddNameSpace("kvt=urn:x"), XmlLibraryError);
    EXPECT_THROW(document.AddNameSpace("xmlns:kvt=\"urn:x"), XmlLibraryError);
}

}  // namespace
}  // namespace trevolan
