/*
 * Checks that XmlNode attribute lookups go by the qualified name exactly as written.
 */
#include "foundation/xml/xml_node.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/xml/xml_document.h"

namespace trevolan {
namespace {

TEST(XmlNodeTest, AttributesAreFoundByTheirNameAsWritten) {
    TvlxCustomXML document;
    // The element holds a prefixed attribute, an empty one and one with references, and its child
    // <f> has an "a" of its own.
    ASSERT_TRUE(document.LoadXml(
        R"(<e xmlns:p="urn:p" a="1" p:b="2" c="" d="x&amp;y&#65;z" bb="3"><f a="child"/></e>)"));
    const XmlNode element = document.DocumentElement();
    const struct {
        const char* name;
        std::optional<std::string> value;
    } cases[] = {
        {"a", "1"},        {"p:b", "2"},    {"bb", "3"},   {"c", ""},    {"d", "x&yAz"},
        {"b", {}},         {"p:bb", {}},    {"q:b", {}},   {"p:", {}},   {":b", {}},
        {"A", {}},         {"", {}},        {"xmlns:p", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(element.FindAttributeValue(testCase.name), testCase.value);
        // The three lookups agree: a missing attribute gives nullopt, false and "".
        EXPECT_EQ(element.HasAttribute(testCase.name), testCase.value.has_value());
        EXPECT_EQ(element.GetAttribute(testCase.name), testCase.value.value_or(""));
    }
    EXPECT_FALSE(XmlNode().HasAttribute("a"));
    // <f> has no children, so its FirstChild is a null node, and asking a null node gives false.
    EXPECT_FALSE(element.FirstChild().FirstChild().HasAttribute("a")) << "a null node";
}

}  // namespace
}  // namespace trevolan
