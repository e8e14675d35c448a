#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "report/output/pdf_font_subset.h"
#include "report/text/harfbuzz_handles.h"

namespace trevolan::report {

// One font face as PDFs embed it. The font file is mapped once per process (the file of the
// FreeType face the text was shaped with, so it is exactly the font pango measured), with what
// every subset needs from it: advance widths, the text of each glyph and the descriptor's metrics.
// Subsets are made with HarfBuzz keeping the glyph ids, so page content can name glyphs by the
// ids pango gave. A subset holds one document's glyphs and nothing else; the last few are kept
// for documents that use exactly the same glyphs.
class PdfFontSubsetter {
public:
    // The subsetter of the face the font draws with. Raises ReportError for a font that is not
    // an OpenType or TrueType font.
    static std::shared_ptr<PdfFontSubsetter> ForFont(cairo_scaled_font_t* font);

    // fileBytes holds the whole font file (a collection holds several faces).
    PdfFontSubsetter(HbBlobPtr fileBytes, unsigned faceIndex);
    PdfFontSubsetter(const PdfFontSubsetter&) = delete;
    PdfFontSubsetter& operator=(const PdfFontSubsetter&) = delete;

    // Advance width in thousandths of the em, rounded as the W array gives it.
    double Width(unsigned glyph) const { return glyph < widths_.size() ? widths_[glyph] : 0; }
    // The subset of exactly these glyphs; safe to call from several threads.
    std::shared_ptr<const PdfFontSubset> Subset(const PdfGlyphSet& glyphs);
    // The subset of exactly these glyphs when one is kept, else null; makes nothing.
    std::shared_ptr<const PdfFontSubset> KeptSubset(const PdfGlyphSet& glyphs);

private:
    // Finds a kept subset and makes it the most recently used; mutex_ is held.
    std::shared_ptr<const PdfFontSubset> FindKept(const PdfGlyphSet& glyphs);
    std::shared_ptr<const PdfFontSubset> MakeSubset(const PdfGlyphSet& glyphs) const;
    // The characters a glyph stands for, or nothing when the font does not tell.
    std::u32string GlyphText(unsigned glyph) const;
    std::string WidthsArray(const std::vector<unsigned>& glyphs) const;
    std::string ToUnicodeMap(const std::vector<unsigned>& glyphs) const;
    std::string DescriptorMetrics() const;

    HbBlobPtr blob_;
    unsigned faceIndex_;
    HbFacePtr face_;
    HbFontPtr font_;
    unsigned unitsPerEm_ = 1000;
    bool compactOutlines_ = false;
    std::string postScriptName_;
    std::vector<double> widths_;
    // The lowest code point the font's cmap gives each glyph, zero for none.
    std::vector<char32_t> characters_;
    std::string descriptorMetrics_;

    std::mutex mutex_;
    // Most recently used first.
    std::vector<std::shared_ptr<const PdfFontSubset>> subsets_;
};

}  // namespace trevolan::report
