#include "report/output/pdf_font_subsetter.h"

#include <cairo-ft.h>
#include <hb-ot.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numeric>
#include <string_view>

#include "report/output/pdf_writer_deflate.h"
#include "report/output/pdf_writer_syntax.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// Subsets kept per face, for documents that use the same glyphs again (the same note exported
// twice, a series of one template).
constexpr std::size_t CachedSubsets = 4;
// ToUnicode CMaps take at most this many entries per bfchar block.
constexpr std::size_t MappingsPerBlock = 100;

cairo_user_data_key_t SubsetterKey;

// Keeps the FreeType face of a cairo font locked while it is read.
class LockedFace {
public:
    explicit LockedFace(cairo_scaled_font_t* font)
        : font_(font), face_(cairo_ft_scaled_font_lock_face(font)) {}
    ~LockedFace() {
        if (face_ != nullptr) {
            cairo_ft_scaled_font_unlock_face(font_);
        }
    }
    LockedFace(const LockedFace&) = delete;
    LockedFace& operator=(const LockedFace&) = delete;

    FT_Face Face() const { return face_; }

private:
    cairo_scaled_font_t* font_;
    FT_Face face_;
};

struct FontFile {
    HbBlobPtr bytes;
    unsigned faceIndex = 0;
};

// The file FreeType opened the face from, mapped read-only: no reading and no fresh memory until
// a page of it is used. Null for a face that was not opened from a file, or whose file has been
// replaced since.
HbBlobPtr MapFaceFile(FT_Face face) {
    if (face->stream == nullptr || face->stream->pathname.pointer == nullptr) {
        return nullptr;
    }
    HbBlobPtr mapped(
        hb_blob_create_from_file_or_fail(static_cast<const char*>(face->stream->pathname.pointer)));
    if (!mapped || hb_blob_get_length(mapped.get()) != face->stream->size) {
        return nullptr;
    }
    return mapped;
}

// A copy of the face's whole file read through FreeType, for faces not opened from a file.
HbBlobPtr CopyFaceFile(FT_Face face) {
    // Tag 0 reads the whole file instead of one table.
    FT_ULong length = 0;
    FT_Error error = FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length);
    auto copy = std::make_unique<std::string>();
    if (error == 0) {
        copy->resize(length);
        error = FT_Load_Sfnt_Table(face, 0, 0, reinterpret_cast<FT_Byte*>(copy->data()), &length);
    }
    if (error != 0 || length == 0) {
        return nullptr;
    }
    const char* data = copy->data();
    return HbBlobPtr(hb_blob_create(data, static_cast<unsigned>(length), HB_MEMORY_MODE_READONLY,
                                    copy.release(),
                                    [](void* owned) { delete static_cast<std::string*>(owned); }));
}

// The whole file of the face the font draws with (a collection holds several faces).
FontFile ReadFontFile(cairo_scaled_font_t* font) {
    if (cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT) {
        throw ReportError("O PDF só pode incorporar fontes lidas pelo FreeType.");
    }
    LockedFace locked(font);
    FT_Face face = locked.Face();
    if (face == nullptr) {
        throw ReportError("Não foi possível ler uma fonte para o PDF.");
    }
    FontFile file;
    file.faceIndex = static_cast<unsigned>(face->face_index & 0xffff);
    file.bytes = MapFaceFile(face);
    if (!file.bytes) {
        file.bytes = CopyFaceFile(face);
    }
    if (!file.bytes) {
        std::string family = face->family_name != nullptr ? face->family_name : "?";
        throw ReportError("A fonte " + family +
                          " não é OpenType nem TrueType e não pode ser incorporada ao PDF.");
    }
    return file;
}

// Every face seen in this process, by file contents, so that the faces of several measurers
// share one subsetter and the file is held once.
class SubsetterRegistry {
public:
    std::shared_ptr<PdfFontSubsetter> Find(FontFile file) {
        unsigned length = 0;
        const char* data = hb_blob_get_data(file.bytes.get(), &length);
        std::size_t hash = ContentHash({data, length});
        for (const Entry& entry : entries_) {
            if (entry.hash == hash && entry.length == length && entry.faceIndex == file.faceIndex) {
                return entry.subsetter;
            }
        }
        auto subsetter = std::make_shared<PdfFontSubsetter>(std::move(file.bytes), file.faceIndex);
        entries_.push_back({hash, length, file.faceIndex, subsetter});
        return subsetter;
    }

    std::mutex& Mutex() { return mutex_; }

private:
    // A font file opens with its table directory, which holds a checksum of every table, so its
    // first and last few kilobytes with its length tell fonts apart without hashing a whole
    // file (a tenth of a megabyte or more) at each process's first PDF.
    static std::size_t ContentHash(std::string_view bytes) {
        constexpr std::size_t EdgeBytes = 4096;
        std::hash<std::string_view> hash;
        if (bytes.size() <= 2 * EdgeBytes) {
            return hash(bytes);
        }
        return hash(bytes.substr(0, EdgeBytes)) * 31 + hash(bytes.substr(bytes.size() - EdgeBytes));
    }

    struct Entry {
        std::size_t hash;
        std::size_t length;
        unsigned faceIndex;
        std::shared_ptr<PdfFontSubsetter> subsetter;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

SubsetterRegistry& Registry() {
    static SubsetterRegistry registry;
    return registry;
}

// A table of the face, empty when the face has none. The blob keeps the bytes alive.
std::string_view Table(hb_face_t* face, hb_tag_t tag, HbBlobPtr& holder) {
    holder.reset(hb_face_reference_table(face, tag));
    unsigned length = 0;
    const char* data = hb_blob_get_data(holder.get(), &length);
    return {data != nullptr ? data : "", data != nullptr ? length : 0};
}

int ReadInt16(std::string_view table, std::size_t offset) {
    if (offset + 2 > table.size()) {
        return 0;
    }
    auto high = static_cast<unsigned char>(table[offset]);
    auto low = static_cast<unsigned char>(table[offset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

unsigned ReadByte(std::string_view table, std::size_t offset) {
    return offset < table.size() ? static_cast<unsigned char>(table[offset]) : 0;
}

void AppendUtf16Hex(std::string& out, const std::u32string& text) {
    for (char32_t codePoint : text) {
        if (codePoint >= 0x10000) {
            char32_t value = codePoint - 0x10000;
            AppendPdfHexCode(out, 0xd800 + (value >> 10));
            AppendPdfHexCode(out, 0xdc00 + (value & 0x3ff));
        } else {
            AppendPdfHexCode(out, codePoint);
        }
    }
}

bool IsHex(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char character) {
        return std::isxdigit(static_cast<unsigned char>(character)) != 0;
    });
}

char32_t ParseHex(std::string_view text) {
    char32_t value = 0;
    for (char character : text) {
        int digit = std::isdigit(static_cast<unsigned char>(character))
                        ? character - '0'
                        : (std::toupper(static_cast<unsigned char>(character)) - 'A' + 10);
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

}  // namespace

std::shared_ptr<PdfFontSubsetter> PdfFontSubsetter::ForFont(cairo_scaled_font_t* font) {
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(font);
    SubsetterRegistry& registry = Registry();
    std::lock_guard lock(registry.Mutex());
    // The face carries its subsetter, so later documents find it without reading the font.
    if (auto* found = static_cast<std::shared_ptr<PdfFontSubsetter>*>(
            cairo_font_face_get_user_data(face, &SubsetterKey))) {
        return *found;
    }
    auto subsetter = registry.Find(ReadFontFile(font));
    auto* attached = new std::shared_ptr<PdfFontSubsetter>(subsetter);
    cairo_status_t status = cairo_font_face_set_user_data(
        face, &SubsetterKey, attached,
        [](void* data) { delete static_cast<std::shared_ptr<PdfFontSubsetter>*>(data); });
    if (status != CAIRO_STATUS_SUCCESS) {
        delete attached;
    }
    return subsetter;
}

PdfFontSubsetter::PdfFontSubsetter(HbBlobPtr fileBytes, unsigned faceIndex)
    : blob_(std::move(fileBytes)), faceIndex_(faceIndex) {
    face_.reset(hb_face_create(blob_.get(), faceIndex_));
    unsigned glyphCount = hb_face_get_glyph_count(face_.get());
    if (glyphCount == 0) {
        throw ReportError("Uma fonte não tem glifos legíveis e não pode ser incorporada ao PDF.");
    }
    font_.reset(hb_font_create(face_.get()));
    unitsPerEm_ = std::max(hb_face_get_upem(face_.get()), 1u);
    HbBlobPtr holder;
    compactOutlines_ = !Table(face_.get(), HB_TAG('C', 'F', 'F', ' '), holder).empty() ||
                       !Table(face_.get(), HB_TAG('C', 'F', 'F', '2'), holder).empty();

    char name[128];
    unsigned nameLength = sizeof name;
    hb_ot_name_get_utf8(face_.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID,
                        &nameLength, name);
    postScriptName_.assign(name, nameLength);
    postScriptName_.erase(std::remove_if(postScriptName_.begin(), postScriptName_.end(),
                                         [](char character) {
                                             auto byte = static_cast<unsigned char>(character);
                                             return byte <= 0x20 || byte >= 0x7f;
                                         }),
                          postScriptName_.end());
    if (postScriptName_.empty()) {
        postScriptName_ = "Font";
    }

    // Every glyph's width and character are read in batches: a first document reads thousands
    // of each per font.
    std::vector<hb_codepoint_t> glyphs(glyphCount);
    std::iota(glyphs.begin(), glyphs.end(), 0u);
    std::vector<hb_position_t> advances(glyphCount);
    hb_font_get_glyph_h_advances(font_.get(), glyphCount, glyphs.data(), sizeof(hb_codepoint_t),
                                 advances.data(), sizeof(hb_position_t));
    widths_.resize(glyphCount);
    for (unsigned glyph = 0; glyph < glyphCount; ++glyph) {
        double width = advances[glyph] * 1000.0 / unitsPerEm_;
        widths_[glyph] = std::round(width * 100) / 100;
    }

    characters_.assign(glyphCount, 0);
    HbSetPtr codePointSet(hb_set_create());
    hb_face_collect_unicodes(face_.get(), codePointSet.get());
    std::vector<hb_codepoint_t> codePoints(hb_set_get_population(codePointSet.get()));
    codePoints.resize(hb_set_next_many(codePointSet.get(), HB_SET_VALUE_INVALID, codePoints.data(),
                                       codePoints.size()));
    glyphs.resize(codePoints.size());
    // The batch stops at a code point without a glyph; that one is skipped.
    for (std::size_t start = 0; start < codePoints.size();) {
        std::size_t found = hb_font_get_nominal_glyphs(
            font_.get(), static_cast<unsigned>(codePoints.size() - start), &codePoints[start],
            sizeof(hb_codepoint_t), &glyphs[start], sizeof(hb_codepoint_t));
        for (std::size_t index = start; index < start + found; ++index) {
            if (glyphs[index] < glyphCount && characters_[glyphs[index]] == 0) {
                characters_[glyphs[index]] = codePoints[index];
            }
        }
        start += found + 1;
    }
    descriptorMetrics_ = DescriptorMetrics();
}

std::shared_ptr<const PdfFontSubset> PdfFontSubsetter::FindKept(const PdfGlyphSet& glyphs) {
    // Only a subset of exactly these glyphs is reused: a PDF never carries the glyphs of an
    // earlier document, and the same document always embeds the same bytes.
    for (auto entry = subsets_.begin(); entry != subsets_.end(); ++entry) {
        if ((*entry)->glyphs == glyphs) {
            std::rotate(subsets_.begin(), entry, entry + 1);
            return subsets_.front();
        }
    }
    return nullptr;
}

std::shared_ptr<const PdfFontSubset> PdfFontSubsetter::KeptSubset(const PdfGlyphSet& glyphs) {
    std::lock_guard lock(mutex_);
    return FindKept(glyphs);
}

std::shared_ptr<const PdfFontSubset> PdfFontSubsetter::Subset(const PdfGlyphSet& glyphs) {
    std::lock_guard lock(mutex_);
    if (auto kept = FindKept(glyphs)) {
        return kept;
    }
    subsets_.insert(subsets_.begin(), MakeSubset(glyphs));
    if (subsets_.size() > CachedSubsets) {
        subsets_.pop_back();
    }
    return subsets_.front();
}

std::shared_ptr<const PdfFontSubset> PdfFontSubsetter::MakeSubset(const PdfGlyphSet& glyphs) const {
    auto subset = std::make_shared<PdfFontSubset>();
    subset->glyphs = glyphs;
    subset->compactOutlines = compactOutlines_;
    subset->descriptorMetrics = descriptorMetrics_;
    // The tag tells subsets of one font apart; the same glyphs always get the same tag.
    std::uint64_t tagSource = glyphs.Hash() ^ std::hash<std::string>()(postScriptName_);
    for (int letter = 0; letter < 6; ++letter) {
        subset->fontName += static_cast<char>('A' + tagSource % 26);
        tagSource /= 26;
    }
    subset->fontName += '+' + postScriptName_;

    HbSubsetInputPtr input(CheckHarfBuzz(hb_subset_input_create_or_fail(),
                                         "O HarfBuzz não consegue gerar subconjuntos de fontes."));
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphSet, 0);
    std::vector<unsigned> glyphList = glyphs.Glyphs();
    for (unsigned glyph : glyphList) {
        hb_set_add(glyphSet, glyph);
    }
    // The glyphs are drawn by id, never shaped again: layout features and tables go, and with
    // them the alternates they would pull into the subset. Hinting goes too, as the text was
    // laid out unhinted.
    hb_set_clear(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
          HB_TAG('k', 'e', 'r', 'n'), HB_TAG('g', 'a', 's', 'p'), HB_TAG('h', 'd', 'm', 'x'),
          HB_TAG('V', 'D', 'M', 'X'), HB_TAG('L', 'T', 'S', 'H'), HB_TAG('P', 'C', 'L', 'T'),
          HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x')}) {
        hb_set_add(dropped, tag);
    }
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    HbFacePtr subsetFace(
        CheckHarfBuzz(hb_subset_or_fail(face_.get(), input.get()),
                      "Não foi possível gerar o subconjunto da fonte " + postScriptName_ + "."));
    HbBlobPtr program(hb_face_reference_blob(subsetFace.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(program.get(), &length);
    if (data == nullptr || length == 0) {
        throw ReportError("Não foi possível gerar o subconjunto da fonte " + postScriptName_ + ".");
    }
    AppendDeflated(subset->fontProgram, std::string_view(data, length));
    subset->fontProgramLength = length;
    subset->widths = WidthsArray(glyphList);
    AppendDeflated(subset->toUnicode, ToUnicodeMap(glyphList));
    return subset;
}

std::u32string PdfFontSubsetter::GlyphText(unsigned glyph) const {
    if (glyph >= characters_.size()) {
        return {};
    }
    // Ligatures read as the letters they join.
    switch (characters_[glyph]) {
        case 0:
            break;
        case 0xfb00:
            return U"ff";
        case 0xfb01:
            return U"fi";
        case 0xfb02:
            return U"fl";
        case 0xfb03:
            return U"ffi";
        case 0xfb04:
            return U"ffl";
        case 0xfb06:
            return U"st";
        default:
            return std::u32string(1, characters_[glyph]);
    }
    // A glyph the cmap does not reach (a ligature or an alternate) may say by its name what it
    // stands for: "f_f_i", "uni00410301", "a.sc".
    char nameBuffer[128];
    if (!hb_font_get_glyph_name(font_.get(), glyph, nameBuffer, sizeof nameBuffer)) {
        return {};
    }
    std::string_view name(nameBuffer);
    name = name.substr(0, name.find('.'));
    std::u32string text;
    while (!name.empty()) {
        std::string_view component = name.substr(0, name.find('_'));
        name.remove_prefix(std::min(name.size(), component.size() + 1));
        std::string_view digits = component.substr(std::min<std::size_t>(component.size(), 3));
        if (component.starts_with("uni") && digits.size() % 4 == 0 && IsHex(digits)) {
            for (std::size_t offset = 0; offset < digits.size(); offset += 4) {
                text += ParseHex(digits.substr(offset, 4));
            }
            continue;
        }
        digits = component.substr(std::min<std::size_t>(component.size(), 1));
        if (component.starts_with('u') && digits.size() >= 4 && digits.size() <= 6 &&
            IsHex(digits)) {
            text += ParseHex(digits);
            continue;
        }
        hb_codepoint_t part = 0;
        if (!hb_font_get_glyph_from_name(font_.get(), component.data(),
                                         static_cast<int>(component.size()), &part) ||
            part >= characters_.size() || characters_[part] == 0) {
            return {};
        }
        text += characters_[part];
    }
    return text;
}

std::string PdfFontSubsetter::WidthsArray(const std::vector<unsigned>& glyphs) const {
    // Runs of consecutive ids share one entry: [3 [277.83 333] 36 [667]].
    std::string widths = "[";
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        if (glyphs[index] == 0) {
            continue;
        }
        bool continues =
            index > 0 && glyphs[index - 1] + 1 == glyphs[index] && glyphs[index - 1] != 0;
        if (!continues) {
            if (widths.size() > 1) {
                widths += "] ";
            }
            AppendPdfInteger(widths, glyphs[index]);
            widths += " [";
        } else {
            widths += ' ';
        }
        AppendPdfNumber(widths, Width(glyphs[index]), 2);
    }
    widths += widths.size() > 1 ? "]]" : "]";
    return widths;
}

std::string PdfFontSubsetter::ToUnicodeMap(const std::vector<unsigned>& glyphs) const {
    std::vector<std::pair<unsigned, std::u32string>> mappings;
    for (unsigned glyph : glyphs) {
        std::u32string text = GlyphText(glyph);
        if (glyph != 0 && !text.empty()) {
            mappings.emplace_back(glyph, std::move(text));
        }
    }
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (std::size_t start = 0; start < mappings.size(); start += MappingsPerBlock) {
        std::size_t end = std::min(mappings.size(), start + MappingsPerBlock);
        AppendPdfInteger(map, static_cast<long long>(end - start));
        map += " beginbfchar\n";
        for (std::size_t index = start; index < end; ++index) {
            map += '<';
            AppendPdfHexCode(map, mappings[index].first);
            map += "> <";
            AppendUtf16Hex(map, mappings[index].second);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

std::string PdfFontSubsetter::DescriptorMetrics() const {
    double scale = 1000.0 / unitsPerEm_;
    HbBlobPtr holder;
    std::string_view head = Table(face_.get(), HB_TAG('h', 'e', 'a', 'd'), holder);
    int box[4] = {ReadInt16(head, 36), ReadInt16(head, 38), ReadInt16(head, 40),
                  ReadInt16(head, 42)};
    std::string_view post = Table(face_.get(), HB_TAG('p', 'o', 's', 't'), holder);
    bool fixedPitch = ReadInt16(post, 12) != 0 || ReadInt16(post, 14) != 0;
    std::string_view os2 = Table(face_.get(), HB_TAG('O', 'S', '/', '2'), holder);
    // PANOSE: a Latin text face whose serif style is one of the serif kinds.
    unsigned serifStyle = ReadByte(os2, 33);
    bool serif = ReadByte(os2, 32) == 2 && serifStyle >= 2 && serifStyle <= 10;
    double italicAngle = hb_style_get_value(font_.get(), HB_STYLE_TAG_SLANT_ANGLE);
    double weight = hb_style_get_value(font_.get(), HB_STYLE_TAG_WEIGHT);
    hb_position_t ascender = 0;
    hb_position_t descender = 0;
    hb_position_t capHeight = 0;
    hb_ot_metrics_get_position_with_fallback(font_.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER,
                                             &ascender);
    hb_ot_metrics_get_position_with_fallback(font_.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER,
                                             &descender);
    hb_ot_metrics_get_position_with_fallback(font_.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
    // Nonsymbolic, with the fixed-pitch, serif and italic bits where they apply.
    int flags = 32 | (fixedPitch ? 1 : 0) | (serif ? 2 : 0) | (italicAngle != 0 ? 64 : 0);
    std::string metrics = "/Flags ";
    AppendPdfInteger(metrics, flags);
    metrics += " /FontBBox [";
    for (int index = 0; index < 4; ++index) {
        if (index > 0) {
            metrics += ' ';
        }
        AppendPdfInteger(metrics, std::lround(box[index] * scale));
    }
    metrics += "] /ItalicAngle ";
    AppendPdfNumber(metrics, italicAngle, 2);
    metrics += " /Ascent ";
    AppendPdfInteger(metrics, std::lround(ascender * scale));
    metrics += " /Descent ";
    AppendPdfInteger(metrics, std::lround(descender * scale));
    metrics += " /CapHeight ";
    AppendPdfInteger(metrics, std::lround(capHeight * scale));
    // The usual estimate of the stem width from the weight class.
    metrics += " /StemV ";
    AppendPdfInteger(metrics, std::lround(50 + (weight / 65) * (weight / 65)));
    return metrics;
}

}  // namespace trevolan::report
