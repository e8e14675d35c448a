#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevolan {

// Items of a text separated by a delimiter (";" unless set otherwise), read by 1-based position.
class TvlxStringParse {
public:
    TvlxStringParse() = default;

    const std::string& GetDelimiter() const { return fDelimiter; }
    void SetDelimiter(std::string value) { fDelimiter = std::move(value); }
    const std::string& GetText() const { return fText; }
    // Stores Value with the delimiter appended unless it already ends with it, so "" holds one
    // empty item.
    void SetText(std::string_view Value);
    // The number of delimiters in Text, which is the number of items.
    int GetCount() const;
    // The item at aPosicao (1-based) of Text.
    std::string GetItem(int aPosicao) const;
    // Every item of Text in order (GetItem of positions 1 to GetCount), read in one pass.
    std::vector<std::string> Items() const;

    // The item at position (1-based) of text split at delimiter; "" for a position below 1,
    // past the last item, or for an empty delimiter.
    static std::string ExtraiItem(std::string_view delimiter, std::string_view text, int position);

private:
    std::string fDelimiter = ";";
    std::string fText;
};

}  // namespace trevolan
