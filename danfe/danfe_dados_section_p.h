#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// ExtraiSecao's rule, apart from the reader: the first <tag> element of a note's text as clean
// text. In the value between the first "<tag>" and the first "</tag>" every lineDelimiter of the
// raw character data becomes the reference of a carriage return (MarkLineBreaks); the value is
// wrapped again as "<tag>value</tag>", parsed (safely: no network, no DTD, no entity expansion;
// its content only: no comments or processing instructions, CDATA as text) and serialised again
// with its character references decoded. A value that does not parse gives "".
namespace trevolan {

// The raw XML text with every delimiter found in its character data replaced by "&#xD;". The
// delimiter is matched in the text as written, before references are decoded, and never in
// markup or inside a reference: with "|", "A|B" breaks but "A&#124;B" stays "A|B". With a list
// of elements, only the character data inside an element of one of those names is marked.
std::string MarkLineBreaks(std::string_view value, std::string_view delimiter,
                           std::span<const std::string_view> elements = {});

// The section made of value (the text between the first "<tag>" and the first "</tag>"), in
// its fastest exact form: the value is scanned when it is plain serialised XML (elements
// without attributes, text, the predefined and numeric references), which is what the reader's
// own note texts hold, and parsed otherwise.
std::string SectionText(std::string_view tag, std::string_view value,
                        std::string_view lineDelimiter);

// Through the XML parser, for any value.
std::string ParsedSectionText(std::string_view tag, std::string_view value,
                              std::string_view lineDelimiter);

// Without the parser: the same result as ParsedSectionText, or nothing when the value holds
// anything whose parsing a plain scan cannot settle exactly (attributes, comments, CDATA,
// processing instructions, prefixes, named entities other than the predefined, blank-only text,
// raw carriage returns, characters XML does not allow, unbalanced tags).
std::optional<std::string> ScannedSectionText(std::string_view tag, std::string_view value,
                                              std::string_view lineDelimiter);

}  // namespace trevolan
