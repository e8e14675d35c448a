#include <gtest/gtest.h>

#include "foundation/xml/xml_text.h"

namespace trevolan {
namespace {

TEST(XmlTextTest, EscapesMarkupAndKeepsWellFormedReferences) {
    struct Case {
        const char* input;
        bool attribute;
        const char* expected;
    };
    const Case cases[] = {
        {"A & B <c> \"d\"", false, "A &amp; B &lt;c&gt; \"d\""},
        {"A & B \"d\"", true, "A &amp; B &quot;d&quot;"},
        {"&amp; &lt; &#233; &#xE9;", false, "&amp; &lt; &#233; &#xE9;"},
        {"P&#D &nbsp; &#; &#X41; fim &", false, "P&amp;#D &amp;nbsp; &amp;#; &amp;#X41; fim &amp;"},
        {"Ação 'x'", true, "Ação 'x'"},
        // References to characters no document may hold are text.
        {"&#0; &#xD800; &#x110000; &#99999999999999999999; &#9;", false,
         "&amp;#0; &amp;#xD800; &amp;#x110000; &amp;#99999999999999999999; &#9;"},
        {"a\x01"
         "b\x1B\tc\r\nd\x7F",
         false, "ab\tc\r\nd\x7F"},
        // U+FFFE and U+FFFF go the same way; U+FFFD and a cut-short sequence stay as they are.
        {"a\xEF\xBF\xBE"
         "b\xEF\xBF\xBF"
         "c\xEF\xBF\xBD\xEF\xBF",
         true, "abc\xEF\xBF\xBD\xEF\xBF"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeXmlText(c.input, c.attribute), c.expected) << c.input;
}

}  // namespace
}  // namespace trevolan
