#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevolan {

// A text read many times with ExtraiValorTag's rule, indexed once: the first "<name>" and the
// first "</name>" of every name, so that each value is found without scanning the text again.
// The index grows as the reads need it: a read scans on only until its tag is settled, so a
// note read for one value near its start is not indexed to its end.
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
    struct Entry {
        std::string_view name;                       // empty for a free slot
        std::size_t start = std::string_view::npos;  // of the first "<name>"
        std::size_t end = std::string_view::npos;    // of the first "</name>"
    };

    enum class Need { Start, End, Value };

    // The entry of tag once the text is indexed far enough to answer need; null when absent.
    const Entry* Settled(std::string_view tag, Need need) const;
    // Indexes the text on until a tag named tag is recorded; false at the end of the text.
    bool ScanUntil(std::string_view tag) const;

    // An open-addressing table: a text holds a few dozen names, each met once per element,
    // and a node-based map spent most of the indexing in allocating and hashing.
    Entry& Slot(std::string_view name) const;
    const Entry* Find(std::string_view name) const;
    void Grow() const;

    std::string_view text_;
    mutable std::vector<Entry> slots_;
    mutable std::size_t used_ = 0;
    // The next "<" to index; npos once the whole text is indexed.
    mutable std::size_t next_ = std::string_view::npos;
};

}  // namespace trevolan
