#include "danfe/danfe_dados_tags_p.h"

#include "foundation/xml/entities.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// FNV-1a: names are short, so a byte loop beats the library's general hash.
std::size_t HashName(std::string_view name) {
    std::size_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
}

// A table sized for the names a text of this size usually holds (an element takes some 25
// bytes), so small sections start small and an item's table seldom grows.
std::size_t InitialSlots(std::size_t textSize) {
    std::size_t slots = 16;
    while (slots < textSize / 12 && slots < 1024) slots *= 2;
    return slots;
}

}  // namespace

TaggedText::Entry& TaggedText::Slot(std::string_view name) const {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = HashName(name) & mask;; at = (at + 1) & mask) {
        Entry& entry = slots_[at];
        if (entry.name.data() == nullptr) {
            entry.name = name;
            ++used_;
            return entry;
        }
        if (entry.name == name) return entry;
    }
}

const TaggedText::Entry* TaggedText::Find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = HashName(name) & mask;; at = (at + 1) & mask) {
        const Entry& entry = slots_[at];
        if (entry.name.data() == nullptr) return nullptr;
        if (entry.name == name) return &entry;
    }
}

void TaggedText::Grow() const {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(old.empty() ? InitialSlots(text_.size()) : 2 * old.size(), Entry{});
    const std::size_t mask = slots_.size() - 1;
    for (const Entry& entry : old) {
        if (entry.name.data() == nullptr) continue;
        std::size_t at = HashName(entry.name) & mask;
        while (slots_[at].name.data() != nullptr) at = (at + 1) & mask;
        slots_[at] = entry;
    }
}

TaggedText::TaggedText(std::string_view text) : text_(text), next_(text.find('<')) {}

bool TaggedText::ScanUntil(std::string_view tag) const {
    // "<name>" holds one "<" and one ">", so each occurrence runs from a "<" to the first ">"
    // after it; recording the first occurrence of every such run covers every name.
    while (next_ != std::string_view::npos) {
        const std::size_t open = next_;
        const std::size_t close = text_.find('>', open + 1);
        if (close == std::string_view::npos) {
            next_ = std::string_view::npos;
            break;
        }
        next_ = text_.find('<', open + 1);
        if (next_ < close) continue;
        std::string_view name = text_.substr(open + 1, close - open - 1);
        const bool isEnd = !name.empty() && name.front() == '/';
        if (isEnd) name.remove_prefix(1);
        Entry& entry = Slot(name);
        std::size_t& slot = isEnd ? entry.end : entry.start;
        if (slot == std::string_view::npos) slot = open;
        if (name == tag) return next_ != std::string_view::npos;
    }
    return false;
}

const TaggedText::Entry* TaggedText::Settled(std::string_view tag, Need need) const {
    constexpr std::size_t npos = std::string_view::npos;
    for (;;) {
        const Entry* entry = Find(tag);
        if (next_ == npos) return entry;
        // A value needs both tags: an end before any start may yet find its start further on.
        const bool hasStart = entry != nullptr && entry->start != npos;
        const bool hasEnd = entry != nullptr && entry->end != npos;
        if ((need == Need::Start && hasStart) || (need == Need::End && hasEnd) ||
            (need == Need::Value && hasStart && hasEnd)) {
            return entry;
        }
        if (!ScanUntil(tag)) return Find(tag);
    }
}

std::string_view TaggedText::Value(std::string_view tag) const {
    const Entry* found = Settled(tag, Need::Value);
    if (found == nullptr || found->end == std::string_view::npos) return {};
    const Entry& positions = *found;
    // Without a start tag the value runs from the character (length of tag + 2), 1-based, as
    // ExtraiValorTag reads it.
    const std::size_t start = positions.start != std::string_view::npos
                                  ? positions.start + tag.size() + 2
                                  : ByteOffsetOfCodePoint(text_, CodePointCount(tag) + 1);
    if (positions.end <= start) return {};
    return text_.substr(start, positions.end - start);
}

std::size_t TaggedText::StartOf(std::string_view tag) const {
    const Entry* found = Settled(tag, Need::Start);
    return found != nullptr ? found->start : std::string_view::npos;
}

std::size_t TaggedText::EndOf(std::string_view tag) const {
    const Entry* found = Settled(tag, Need::End);
    return found != nullptr ? found->end : std::string_view::npos;
}

std::string TaggedText::Decoded(std::string_view tag) const {
    std::string value(Value(tag));
    if (value.find('&') != std::string::npos) TvlxEscUn::unescape(value);
    return value;
}

}  // namespace trevolan
