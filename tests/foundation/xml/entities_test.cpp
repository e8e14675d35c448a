/*
 * Checks the in-place escape and unescape of TvlxEscUn against case tables, the error raised for
 * numeric references without a number, and a round trip through both. The two helpers below copy
 * their argument, change the copy and return it.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/xml/entities.h"
#include "platform/exception.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Escape works on its argument in place, so taking the text by value lets each case pass a literal
// and read back the changed copy.
std::string Escaped(std::string text) {
    TvlxEscUn::escape(text);
    return text;
}

std::string Unescaped(std::string text) {
    TvlxEscUn::unescape(text);
    return text;
}

TEST(EntitiesTest, EscapeGivesPlainAsciiReferences) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Non-ASCII text becomes decimal references. The five predefined references and well-formed
    // numeric ones stay as they are. A malformed or stray ampersand becomes &amp;. The named
    // references listed here turn into numbers, while &nbsp; and &yuml; are treated as plain text.
    // Markup characters and tabs pass through unchanged.
    const Case cases[] = {
        {"Ação & Cia", "A&#231;&#227;o &amp; Cia"},
        {"&lt;&gt;&amp;&quot;&apos;", "&lt;&gt;&amp;&quot;&apos;"},
        {"&#225; &#xE1;", "&#225; &#xE1;"},
        {"P&#D Ltda", "P&amp;#D Ltda"},
        {"&#; &#x; &#12a; &#X41;", "&amp;#; &amp;#x; &amp;#12a; &amp;#X41;"},
        {"&aacute;&Aacute;&copy;&reg;", "&#225;&#193;&#169;&#174;"},
        {"&nbsp;", "&amp;nbsp;"},
        {"&yuml;", "&amp;yuml;"},
        {"fim &", "fim &amp;"},
        {"a & b; c", "a &amp; b; c"},
        {"<tag attr=\"x\">'</tag>\t", "<tag attr=\"x\">'</tag>\t"},
        {"€ ≥ 😀", "&#8364; &#8805; &#128512;"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Escaped(c.input), c.expected) << c.input;
}

TEST(EntitiesTest, UnescapeDecodesReferencesAndKnownNames) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Decimal, hex and "&#$" forms all decode. Unknown names vanish. Zero, surrogate, above-range
    // and negative code points become U+FFFD. A bare ampersand stays, and &amp;amp; is decoded
    // only one level.
    const Case cases[] = {
        {"a&#xD;b", "a\rb"},     {"&#225;&aacute;&#x00E1;&#$E1;", "áááá"},
        {"&nbsp;", " "},         {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"x &apos; y", "x ' y"}, {"x &unknown; y", "x  y"},
        {"&amp;amp;", "&amp;"},  {"&#x1F600;", "😀"},
        {"&#128512;", "😀"},      {"&#0;&#xD800;&#x110000;&#-5;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a & b", "a & b"},      {"tail &", "tail &"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(Unescaped(c.input), c.expected) << c.input;
}

TEST(EntitiesTest, NumericReferenceWithoutANumberRaisesTheConversionError) {
    // Unlike escape, which turns these into &amp;, unescape rejects a reference whose number is
    // empty or has non-digits.
    for (const char* input : {"&#;", "&#12a;", "&#x;", "&#ab;"}) {
        EXPECT_THROW(Unescaped(input), EConvertError) << input;
    }
}

TEST(EntitiesTest, EscapeThenUnescapeGivesTheTextBack) {
    std::string latin1AndMore = "Olá & até já <b>\"x\"</b> ";
    // The text covers 0xA0 to 0x2FF and then adds a three-byte character, the replacement
    // character and a four-byte one. Every escaped byte must be below 0x80.
    for (char32_t codePoint = 0xA0; codePoint <= 0x2FF; ++codePoint)
        AppendUtf8(latin1AndMore, codePoint);
    AppendUtf8(latin1AndMore, 0x20AC);
    AppendUtf8(latin1AndMore, 0xFFFD);
    AppendUtf8(latin1AndMore, 0x1F600);
    const std::string escaped = Escaped(latin1AndMore);
    for (const unsigned char c : escaped) ASSERT_LT(c, 0x80);
    EXPECT_EQ(Unescaped(escaped), latin1AndMore);
}

}  // namespace
}  // namespace trevolan
