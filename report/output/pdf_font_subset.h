#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trevolan::report {

// Glyph ids of one font, as a bitmap.
class PdfGlyphSet {
public:
    void Add(unsigned glyph) {
        std::size_t word = glyph / 64;
        if (word >= words_.size()) {
            words_.resize(word + 1);
        }
        words_[word] |= std::uint64_t{1} << (glyph % 64);
    }
    bool operator==(const PdfGlyphSet& other) const;
    std::size_t Count() const;
    // In ascending order.
    std::vector<unsigned> Glyphs() const;
    std::uint64_t Hash() const;

private:
    std::vector<std::uint64_t> words_;
};

// A subset of one font as a PDF embeds it: a Type 0 font with Identity-H codes that are the
// font's own glyph ids, over a CID font whose program is the subset (glyph ids kept).
// Immutable; shared by the documents whose glyphs it covers.
struct PdfFontSubset {
    PdfGlyphSet glyphs;
    // Tagged as a subset: "ABCDEF+LiberationSans-Bold".
    std::string fontName;
    // Compact (CFF) outlines go in as CIDFontType0 with an OpenType FontFile3; TrueType outlines
    // as CIDFontType2 with FontFile2.
    bool compactOutlines = false;
    // Deflated.
    std::string fontProgram;
    std::size_t fontProgramLength = 0;
    // The CID font's W array.
    std::string widths;
    // The ToUnicode CMap, deflated.
    std::string toUnicode;
    // The font descriptor's entries after FontName and before the font file.
    std::string descriptorMetrics;
};

}  // namespace trevolan::report
