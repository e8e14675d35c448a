/*
 * Keeps the lines in one vector and reads name=value pairs straight from them. NameOf splits off
 * names, IndexOfName finds lines with SameText, and Values and SetValues build on that lookup.
 * Text and SetText convert between the lines and one string, and the file methods go through them,
 * so a loaded file is split exactly as SetText splits text.
 */
#include "platform/string_list.h"

#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Returns an empty view both for a line without "=" and for one such as "=x" that starts with it.
std::string_view NameOf(std::string_view line) {
    const std::size_t separator = line.find('=');
    return separator == std::string_view::npos ? std::string_view() : line.substr(0, separator);
}

}  // namespace

void StringList::Add(std::string line) { lines_.push_back(std::move(line)); }

void StringList::Delete(std::size_t index) {
    if (index >= lines_.size())
        throw Exception("Índice de lista fora dos limites (" + std::to_string(index) + ")");
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

long long StringList::IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (SameText(lines_[i], text)) return static_cast<long long>(i);
    return -1;
}

long long StringList::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = lines_[i];
        // The "=" check stops a line without one from matching an empty name, since NameOf gives
        // "" for both.
        if (line.find('=') != std::string_view::npos && SameText(NameOf(line), name))
            return static_cast<long long>(i);
    }
    return -1;
}

std::string StringList::Names(std::size_t index) const {
    return index < lines_.size() ? std::string(NameOf(lines_[index])) : std::string();
}

std::string StringList::Values(std::string_view name) const {
    const long long index = IndexOfName(name);
    if (index < 0) return {};
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    // Takes everything after the first "=": "a=b=c" gives "b=c".
    return line.substr(line.find('=') + 1);
}

void StringList::SetValues(std::string_view name, std::string_view value) {
    const long long index = IndexOfName(name);
    std::string line = std::string(name) + "=" + std::string(value);
    // Only the first line with that name is deleted or replaced, and later duplicates stay.
    if (value.empty()) {
        if (index >= 0) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (index >= 0) {
        lines_[static_cast<std::size_t>(index)] = std::move(line);
    } else {
        lines_.push_back(std::move(line));
    }
}

std::string StringList::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        // The last line also gets CR LF, and an empty list gives an empty string.
        text += "\r\n";
    }
    return text;
}

void StringList::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines_.emplace_back(text.substr(start, i - start));
        // CR followed by LF counts as one break: "a\r\nb\n\nc" gives "a", "b", "", "c", while
        // "\r\r" gives two empty lines.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines_.emplace_back(text.substr(start));
}

void StringList::LoadFromFile(const std::string& path) {
    SetText(ReadTextFile(path, kMaxDocumentFileBytes));
}

void StringList::SaveToFile(const std::string& path) const { WriteFileAtomically(path, Text()); }

}  // namespace trevolan
