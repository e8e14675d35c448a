/*
 * Checks EscapeXmlText in text and attribute modes.
 */
#include <gtest/gtest.h>

#include "foundation/xml_text.h"

namespace trevolan {
namespace {

TEST(XmlTextTest, EscapesMarkupAndKeepsWellFormedReferences) {
    struct Case {
        const char* input;
        bool attribute;
        const char* expected;
    };
    // Double quotes are escaped only in attribute mode, and single quotes never are. &amp;, &lt;
    // and references with a lowercase x stay as they are, while &nbsp;, "&#X41;" and a lone &
    // become &amp;.
    const Case cases[] = {
        {"A & B <c> \"d\"", false, "A &amp; B &lt;c&gt; \"d\""},
        {"A & B \"d\"", true, "A &amp; B &quot;d&quot;"},
        {"&amp; &lt; &#233; &#xE9;", false, "&amp; &lt; &#233; &#xE9;"},
        {"P&#D &nbsp; &#; &#X41; fim &", false, "P&amp;#D &amp;nbsp; &amp;#; &amp;#X41; fim &amp;"},
        {"Ação 'x'", true, "Ação 'x'"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeXmlText(c.input, c.attribute), c.expected) << c.input;
}

}  // namespace
}  // namespace trevolan
