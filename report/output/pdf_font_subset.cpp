#include "report/output/pdf_font_subset.h"

#include <algorithm>
#include <bit>

namespace trevolan::report {

bool PdfGlyphSet::operator==(const PdfGlyphSet& other) const {
    // Trailing empty words hold no glyph, so sets that differ only in them are equal.
    const std::size_t common = std::min(words_.size(), other.words_.size());
    const auto empty = [](std::uint64_t word) { return word == 0; };
    return std::equal(words_.begin(), words_.begin() + common, other.words_.begin()) &&
           std::all_of(words_.begin() + common, words_.end(), empty) &&
           std::all_of(other.words_.begin() + common, other.words_.end(), empty);
}

std::size_t PdfGlyphSet::Count() const {
    std::size_t count = 0;
    for (std::uint64_t word : words_) {
        count += static_cast<std::size_t>(std::popcount(word));
    }
    return count;
}

std::vector<unsigned> PdfGlyphSet::Glyphs() const {
    std::vector<unsigned> glyphs;
    for (std::size_t index = 0; index < words_.size(); ++index) {
        for (std::uint64_t word = words_[index]; word != 0; word &= word - 1) {
            glyphs.push_back(static_cast<unsigned>(index * 64 + std::countr_zero(word)));
        }
    }
    return glyphs;
}

std::uint64_t PdfGlyphSet::Hash() const {
    // FNV-1a over the words, trailing empty words left out so equal sets hash alike.
    std::size_t used = words_.size();
    while (used > 0 && words_[used - 1] == 0) {
        --used;
    }
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t index = 0; index < used; ++index) {
        hash ^= words_[index];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace trevolan::report
