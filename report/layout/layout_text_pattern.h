#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevolan::report {

struct TextPatternPart {
    // A field name, or literal text.
    bool isField = false;
    std::string text;

    bool operator==(const TextPatternPart&) const = default;
};

// A composite text of literals and fields: "{nProt} - {dhRecbto}". "{{" and "}}" stand for
// braces; a "{" that is never closed is literal.
class TextPattern {
public:
    static std::vector<TextPatternPart> Parse(std::string_view pattern);
};

}  // namespace trevolan::report
