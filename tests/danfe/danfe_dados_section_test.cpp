/*
 * Tests SectionText and its two routes, ScannedSectionText and ParsedSectionText. SectionText
 * wraps a fragment in an element of the given name, decodes character and predefined entity
 * references, turns each match of the delimiter in character data into a carriage return, and
 * gives an empty string when the fragment is not well formed. The scan returns an optional: the
 * tests require that wherever it answers, its answer equals the parse, and that it answers for
 * every section the reader takes from a real note.
 */
#include "danfe/danfe_dados_section_p.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "danfe/danfe_dados_input_p.h"
#include "danfe/danfe_values.h"
#include "danfe_test_support.h"
#include "foundation/xml/tag_value.h"

namespace trevolan::testing {
namespace {

// Each case is checked through both routes. An empty delimiter replaces nothing; empty elements
// come out as "<a/>" and an empty value as "<emit/>"; an unclosed element, a mismatched end tag,
// an undeclared entity such as &aacute; or a control character gives "".
TEST(SectionTextTest, DecodesReferencesAndTurnsTheDelimiterIntoLineBreaks) {
    struct Case {
        std::string_view value;
        std::string_view delimiter;
        std::string_view expected;
    };
    const Case cases[] = {
        {"<xNome>A &amp; B</xNome>", "", "<emit><xNome>A & B</xNome></emit>"},
        {"<xNome>&#231;&#xE7;&lt;&gt;&quot;&apos;</xNome>", "",
         "<emit><xNome>çç<>\"'</xNome></emit>"},
        {"<xNome>linha 1|linha 2</xNome>", "|", "<emit><xNome>linha 1\rlinha 2</xNome></emit>"},
        // Only character data: a delimiter that also occurs in tag names leaves the markup alone.
        {"<xNome>xis</xNome>", "x", "<emit><xNome>\ris</xNome></emit>"},
        // The delimiter is matched in the text as written, never inside a reference.
        {"<xNome>A &amp; B;C</xNome>", ";", "<emit><xNome>A & B\rC</xNome></emit>"},
        {"<xNome>A&#124;B|C</xNome>", "|", "<emit><xNome>A|B\rC</xNome></emit>"},
        {"<xNome>&amp;amp;</xNome>", "amp", "<emit><xNome>&\r;</xNome></emit>"},
        // Comments and processing instructions are no content; CDATA is text.
        {"<!--<xNome>x</xNome>--><xNome>A<?pi?>B</xNome>", "", "<emit><xNome>AB</xNome></emit>"},
        {"<xNome><![CDATA[<b>|</b>]]></xNome>", "|", "<emit><xNome><b>\r</b></xNome></emit>"},
        {"<a></a><a>x</a>", "", "<emit><a/><a>x</a></emit>"},
        {"", "", "<emit/>"},
        {"<a>unclosed", "", ""},
        {"<a>x</b>", "", ""},
        {"<a>&aacute;</a>", "", ""},
        {"<a>\x01</a>", "", ""},
    };
    for (const Case& test : cases) {
        // The parse must give the same text as SectionText for every case, errors included.
        EXPECT_EQ(SectionText("emit", test.value, test.delimiter), test.expected) << test.value;
        EXPECT_EQ(ParsedSectionText("emit", test.value, test.delimiter), test.expected)
            << test.value;
    }
}

// The scan is a shortcut of the parse: wherever it answers, it must answer the same.
TEST(SectionTextTest, ScanAgreesWithTheParserOrStepsAside) {
    // Values chosen near the edges a scan may not handle: whitespace, attributes, prefixes,
    // comments, CDATA, processing instructions, invalid or surrogate code points, references
    // without ";", broken UTF-8, nesting, and a value that tries to close the wrapper.
    const std::string_view values[] = {
        "<a>1</a><b>2</b>",
        "<a>x</a>\n<b>y</b>",
        "<a> </a>",
        "<a>  x  </a>",
        "<a>&#32;</a>",
        "<a>x &amp; y</a> <b/>",
        "texto solto",
        "<a/>",
        "<a />",
        "<a b=\"1\">x</a>",
        "<p:a xmlns:p=\"urn:x\">x</p:a>",
        "<!-- note --><a>x</a>",
        "<![CDATA[<x>]]>",
        "<?pi x?><a/>",
        "<a>]]></a>",
        "<a>x\r\ny</a>",
        "<a>\t</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x1F600;</a>",
        "<a>&#X41;</a>",
        "<a>&#65</a>",
        "<a>ok</a></emit><emit>",
        "<a><a>x</a></a>",
        "<a>x</a ><b>y</b>",
        "<1a>x</1a>",
        "<a>caf\xc3\xa9</a>",
        "<a>\xc3</a>",
        "<a>\xef\xbf\xbe</a>",
    };
    // Run once with no delimiter and once with "x", a letter that also occurs in tag names and
    // text.
    for (const std::string_view delimiter : {std::string_view(), std::string_view("x")}) {
        for (const std::string_view value : values) {
            const std::optional<std::string> scanned = ScannedSectionText("emit", value, delimiter);
            // A nullopt means the scan stepped aside for that value; nothing is checked then.
            if (scanned) {
                EXPECT_EQ(*scanned, ParsedSectionText("emit", value, delimiter)) << value;
            }
        }
    }
}

TEST(SectionTextTest, ScanCoversTheSectionsOfTheNotesAsTheReaderSeesThem) {
    // The note is wrapped in a root element after its declarations are removed, as in GetXml,
    // which starts with "<root>".
    std::string input = "<root>" + RemoveXmlDeclarations(AuthorisedNote()) + "</root>";
    DanfeInput parsed(input);
    const std::string_view note = parsed.NoteTags(NoteKind::NfeProc, 0).Text();
    ASSERT_FALSE(note.empty());
    for (const char* tag : {"ide", "emit", "dest", "entrega", "ICMS", "PIS", "COFINS", "total",
                            "transp", "veicTransp", "infAdic", "xProd", "infAdProd", "prod"}) {
        // Each section is taken as the reader sees it; here the scan must answer, not step aside,
        // with "|" as delimiter, and match the parse.
        const std::string value = ExtraiValorTag(tag, note);
        const std::optional<std::string> scanned = ScannedSectionText(tag, value, "|");
        ASSERT_TRUE(scanned.has_value()) << tag;
        EXPECT_EQ(*scanned, ParsedSectionText(tag, value, "|")) << tag;
    }
}

}  // namespace
}  // namespace trevolan::testing
