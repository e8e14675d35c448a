#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace trevolan {

// A text read many times with ExtraiValorTag's rule, indexed once: the first "<name>" and the
// first "</name>" of every name, so that each value is found without scanning the text again.
// Value(tag) equals ExtraiValorTag(tag, text) for every tag without "<" and ">"; the text must
// outlive the index.
class TaggedText {
public:
    explicit TaggedText(std::string_view text);
    TaggedText(const TaggedText&) = delete;
    TaggedText& operator=(const TaggedText&) = delete;

    std::string_view Text() const { return text_; }
    // The raw value, character references as written.
    std::string_view Value(std::string_view tag) const;
    // The value with its character references decoded ("A&amp;B" reads "A&B").
    std::string Decoded(std::string_view tag) const;
    // Where the first "<tag>" and the first "</tag>" stand; npos when absent.
    std::size_t StartOf(std::string_view tag) const;
    std::size_t EndOf(std::string_view tag) const;

private:
    struct Positions {
        std::size_t start = std::string_view::npos;  // of the first "<name>"
        std::size_t end = std::string_view::npos;    // of the first "</name>"
    };

    std::string_view text_;
    std::unordered_map<std::string_view, Positions> tags_;
};

}  // namespace trevolan
