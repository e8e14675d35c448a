/*
 * Splits delimiter-separated text into 1-based items. SetText stores the text with a trailing
 * delimiter so that every item, the last included, ends with one, and GetCount, GetItem and Items
 * all rely on that. The static ExtraiItem terminates its own copy, so it also works on raw text.
 */
#include "foundation/text/string_parse.h"

namespace trevolan {
namespace {

// The text with the delimiter appended unless it already ends with it. The whole delimiter is
// compared, so a delimiter of several characters gives no extra empty item either.
std::string Terminated(std::string_view text, std::string_view delimiter) {
    std::string terminated(text);
    if (!terminated.ends_with(delimiter)) terminated += delimiter;
    return terminated;
}

}  // namespace

// Uses the delimiter set at this moment, so setting another delimiter afterwards does not
// re-terminate the stored text.
void TvlxStringParse::SetText(std::string_view Value) { fText = Terminated(Value, fDelimiter); }

int TvlxStringParse::GetCount() const {
    if (fDelimiter.empty()) return 0;
    int count = 0;
    for (std::size_t found = fText.find(fDelimiter); found != std::string::npos;
         found = fText.find(fDelimiter, found + fDelimiter.size()))
        ++count;
    return count;
}

std::string TvlxStringParse::GetItem(int aPosicao) const {
    return ExtraiItem(fDelimiter, fText, aPosicao);
}

std::vector<std::string> TvlxStringParse::Items() const {
    std::vector<std::string> items;
    if (fDelimiter.empty()) return items;
    for (std::size_t start = 0, found; (found = fText.find(fDelimiter, start)) != std::string::npos;
         start = found + fDelimiter.size())
        items.push_back(fText.substr(start, found - start));
    return items;
}

std::string TvlxStringParse::ExtraiItem(std::string_view delimiter, std::string_view text,
                                        int position) {
    if (position < 1 || delimiter.empty()) return {};
    const std::string terminated = Terminated(text, delimiter);
    std::size_t start = 0;
    for (int item = 1; item < position; ++item) {
        // For ";" and "a;;c" at position 3, the copy is "a;;c;". The loop skips "a" and the empty
        // item, and the item found is "c". Position 4 finds no further delimiter and gives "".
        const std::size_t end = terminated.find(delimiter, start);
        if (end == std::string::npos) return {};
        start = end + delimiter.size();
    }
    const std::size_t end = terminated.find(delimiter, start);
    if (end == std::string::npos) return {};
    return terminated.substr(start, end - start);
}

}  // namespace trevolan
