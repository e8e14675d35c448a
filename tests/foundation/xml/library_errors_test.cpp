#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "fixtures/xml_host_entity_loader.h"
#include "fixtures/xml_host_handlers.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/libxml_handles.h"
#include "foundation/xml/schema_validator.h"
#include "foundation/xml/xpath.h"

namespace trevolan {
namespace {

using testing::Utf16LookalikeText;
using testing::XmlHostEntityLoader;
using testing::XmlHostHandlers;

std::string ManyMalformedLines() {
    std::string text = "<a>";
    for (int line = 0; line < 2000; ++line) text += "<b>&</c>\n";
    return text;
}

// What the library is asked to do with hostile input; each use fails in its own way.
void UseHostileInput() {
    for (const std::string& text : {Utf16LookalikeText(), ManyMalformedLines()}) {
        TvlxXPath document;
        EXPECT_FALSE(document.LoadXml(text));
    }
    TvlxXPath document;
    ASSERT_TRUE(document.LoadXml("<a><b/></a>"));
    EXPECT_THROW(document.SelectNodes("//b[@"), XmlLibraryError);
}

TEST(LibraryErrorsTest, TheHostileInputReachesTheThreadsHandlersWhenParsedDirectly) {
    InitializeXmlLibrary();
    XmlHostHandlers host;
    for (const std::string& text : {Utf16LookalikeText(), ManyMalformedLines()}) {
        XmlDocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                kSafeXmlParseOptions));
    }
    EXPECT_GT(host.Calls(), 0);
}

TEST(LibraryErrorsTest, NothingReachesStandardErrorOrTheHostsHandlersOnAnyThread) {
    const auto onThisThread = [] {
        {
            SCOPED_TRACE("with the thread's default handlers");
            UseHostileInput();
        }
        XmlHostHandlers host;
        UseHostileInput();
        EXPECT_EQ(host.Calls(), 0);
        EXPECT_TRUE(host.StillInstalled());
    };
    ::testing::internal::CaptureStderr();
    onThisThread();
    std::thread(onThisThread).join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The messages come from the parser's own report, whatever handlers the thread has.
TEST(LibraryErrorsTest, TheParseMessageIsTheParsersOwn) {
    const auto message = [] {
        try {
            TvlxXPath().SetXml(Utf16LookalikeText());
        } catch (const Exception& failure) {
            return failure.Message();
        }
        return std::string("parsed");
    };
    const std::string expected =
        "could not load xml XML declaration allowed only at the start of the document "
        "[< ? x m l  \xD8\x80 ]";
    EXPECT_EQ(message(), expected);
    const XmlHostHandlers host;
    EXPECT_EQ(message(), expected);
}

// The process's entity loader is the host's: our parses, schema validations, queries and
// signature checks (xmlsec installs a loader of its own when it starts) leave it in place, and
// the host's documents still resolve through it. Checked in a fresh process (a death test run
// by re-executing this program), before any call of ours.
TEST(LibraryErrorsTest, TheHostsEntityLoaderStaysTheProcesssLoader) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const XmlHostEntityLoader host;
            bool parsed = false;
            bool valid = false;
            {
                testing::TemporaryFolder folder;
                const std::string schema =
                    folder.Write("a.xsd",
                                 "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                 "targetNamespace=\"urn:a\"><xs:element name=\"a\"/></xs:schema>");
                TvlxXPath document;
                parsed = document.LoadXml("<a/>") && document.SelectSingleNode("/a");
                valid = ValidateXmlWithSchema("<a xmlns=\"urn:a\"/>", "urn:a", schema).empty();
                VerificaAssinaturaXml(testing::MakeSignedNFe().xml,
                                      "xmlns:na='http://www.w3.org/2000/09/xmldsig#'");
            }
            const bool installed = XmlHostEntityLoader::StillInstalled();
            const std::string text = XmlHostEntityLoader::HostDocumentText();
            std::fprintf(stderr, "parsed=%d valid=%d installed=%d text=%s\n", parsed, valid,
                         installed, text.c_str());
            std::_Exit(
                parsed && valid && installed && text == XmlHostEntityLoader::kServedText ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "parsed=1 valid=1 installed=1 text=served by the host");
}

}  // namespace
}  // namespace trevolan
