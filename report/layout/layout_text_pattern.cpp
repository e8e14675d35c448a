/*
 * Splits a pattern, left to right, into literal and field parts, joining neighbouring literal
 * characters into one part.
 */
#include "report/layout/layout_text_pattern.h"

namespace trevolan::report {

std::vector<TextPatternPart> TextPattern::Parse(std::string_view pattern) {
    std::vector<TextPatternPart> parts;
    std::string literal;
    auto flushLiteral = [&] {
        if (!literal.empty()) {
            parts.push_back({false, std::move(literal)});
            literal.clear();
        }
    };
    std::size_t position = 0;
    while (position < pattern.size()) {
        std::string_view rest = pattern.substr(position);
        // Doubled braces are checked first, so "{{x}" yields the literal "{x}" and no field.
        if (rest.starts_with("{{") || rest.starts_with("}}")) {
            literal += rest[0];
            position += 2;
            continue;
        }
        if (rest[0] == '{') {
            // A field runs to the first "}", so "{a{b}" gives the field "a{b", and "{}" gives an
            // empty field name.
            std::size_t close = rest.find('}');
            if (close != std::string_view::npos) {
                flushLiteral();
                parts.push_back({true, std::string(rest.substr(1, close - 1))});
                position += close + 1;
                continue;
            }
        }
        literal += rest[0];
        ++position;
    }
    flushLiteral();
    return parts;
}

}  // namespace trevolan::report
