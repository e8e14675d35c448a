#include "report/output/pdf_font_subset.h"

#include <bit>

namespace trevolan::report {

bool PdfGlyphSet::IsSubsetOf(const PdfGlyphSet& other) const {
    for (std::size_t index = 0; index < words_.size(); ++index) {
        std::uint64_t theirs = index < other.words_.size() ? other.words_[index] : 0;
        if ((words_[index] & ~theirs) != 0) {
            return false;
        }
    }
    return true;
}

void PdfGlyphSet::Merge(const PdfGlyphSet& other) {
    if (other.words_.size() > words_.size()) {
        words_.resize(other.words_.size());
    }
    for (std::size_t index = 0; index < other.words_.size(); ++index) {
        words_[index] |= other.words_[index];
    }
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
