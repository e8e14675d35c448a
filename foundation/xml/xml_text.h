#pragma once

#include <string>
#include <string_view>

namespace trevolan {

// Makes text safe to place in XML that is written by hand: "&", "<" and ">" become references,
// and in an attribute value "\"" too. An "&" that already starts a numeric reference
// ("&#233;", "&#xE9;") or one of the five predefined entities ("&amp;") is kept, so text that a
// caller escaped before is not escaped twice. Characters that XML cannot hold are left out: the
// control characters below 0x20 but tab, line feed and carriage return (NUL among them), and the
// noncharacters U+FFFE and U+FFFF. Other bytes are copied unchanged, so text that is not UTF-8
// stays so: callers that take outside text check it first.
std::string EscapeXmlText(std::string_view text, bool attributeValue = false);

// The length of the reference at the start of text ("&#233;", "&#xE9;", "&amp;"), or 0 when
// text does not start with a well-formed numeric reference to a character XML allows or a
// predefined entity.
std::size_t XmlReferenceLength(std::string_view text);

}  // namespace trevolan
