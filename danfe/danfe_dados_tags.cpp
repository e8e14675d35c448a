#include "danfe/danfe_dados_tags_p.h"

#include "foundation/entities.h"
#include "platform/text.h"

namespace trevolan {

TaggedText::TaggedText(std::string_view text) : text_(text) {
    // "<name>" holds one "<" and one ">", so each occurrence runs from a "<" to the first ">"
    // after it; recording the first occurrence of every such run covers every name.
    std::size_t open = text.find('<');
    while (open != std::string_view::npos) {
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) break;
        const std::size_t nextOpen = text.find('<', open + 1);
        if (nextOpen < close) {
            open = nextOpen;
            continue;
        }
        std::string_view name = text.substr(open + 1, close - open - 1);
        const bool isEnd = !name.empty() && name.front() == '/';
        if (isEnd) name.remove_prefix(1);
        Positions& positions = tags_[name];
        std::size_t& slot = isEnd ? positions.end : positions.start;
        if (slot == std::string_view::npos) slot = open;
        open = nextOpen;
    }
}

std::string_view TaggedText::Value(std::string_view tag) const {
    const auto found = tags_.find(tag);
    if (found == tags_.end() || found->second.end == std::string_view::npos) return {};
    const Positions& positions = found->second;
    // Without a start tag the value runs from the character (length of tag + 2), 1-based, as
    // ExtraiValorTag reads it.
    const std::size_t start = positions.start != std::string_view::npos
                                  ? positions.start + tag.size() + 2
                                  : ByteOffsetOfCodePoint(text_, CodePointCount(tag) + 1);
    if (positions.end <= start) return {};
    return text_.substr(start, positions.end - start);
}

std::size_t TaggedText::StartOf(std::string_view tag) const {
    const auto found = tags_.find(tag);
    return found != tags_.end() ? found->second.start : std::string_view::npos;
}

std::size_t TaggedText::EndOf(std::string_view tag) const {
    const auto found = tags_.find(tag);
    return found != tags_.end() ? found->second.end : std::string_view::npos;
}

std::string TaggedText::Decoded(std::string_view tag) const {
    std::string value(Value(tag));
    if (value.find('&') != std::string::npos) TvlxEscUn::unescape(value);
    return value;
}

}  // namespace trevolan
