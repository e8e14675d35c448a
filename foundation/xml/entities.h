#pragma once

#include <string>

namespace trevolan {

// Character references in XML text.
//
// escape makes text plain ASCII: every character from code 128 up becomes "&#<code>;" (one
// decimal reference per code point, taken straight from the UTF-8 text, so nothing is lost and
// signed texts stay exact), a named Latin-1 entity (&aacute;) becomes its numeric reference, a
// stray "&" becomes "&amp;", and well-formed numeric references ("&#233;", "&#xE9;") and the five
// predefined XML entities stay; any other "&#" is text ("P&#D" gives "P&amp;#D").
// "<", ">" and quotes are left alone.
//
// unescape decodes numeric references (decimal, or hexadecimal after "x", "X", "0x" or "$") to
// their full code point (0, surrogates and values past U+10FFFF become U+FFFD), the five
// predefined entities, the Latin-1 names and "nbsp" (as an ordinary blank); other "&...;" text
// is dropped, and text after an "&" that no ";" follows is kept as it is. A numeric reference
// whose digits are not a number raises EConvertError.
class TvlxEscUn {
public:
    static void escape(std::string& text);
    static void unescape(std::string& text);
};

}  // namespace trevolan
