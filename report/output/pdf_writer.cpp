/*
 * Serializes a laid-out Document into one in-memory PDF 1.7 file. PdfWriter::Write plays each page
 * into a content stream and gathers the fonts, images and opacities the pages use into one
 * PdfResources shared by every page. It then writes those resources, the page tree, an optional
 * outline, the info dictionary and the catalog. ObjectWriter hands out object numbers ahead of
 * time so that dictionaries can refer to objects written later, and it records each object's byte
 * offset. It closes the file with the cross-reference table and a trailer whose identifier hashes
 * the bytes before it, and font subsets not already kept are made on parallel threads first.
 */
#include "report/output/pdf_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "report/output/pdf_font_subsetter.h"
#include "report/output/pdf_writer_deflate.h"
#include "report/output/pdf_writer_image.h"
#include "report/output/pdf_writer_page.h"
#include "report/output/pdf_writer_resources.h"
#include "report/output/pdf_writer_syntax.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

constexpr std::string_view Producer = "Trevolan";

// Two independent 64-bit hashes of the bytes, taken together eight bytes at a time: the file
// identifier hashes the whole file, so a byte at a time would cost as much as writing a page.
std::array<std::uint64_t, 2> ContentHashes(std::string_view bytes) {
    // Each lane mixes every word fully (xor-shift and multiply) with constants of its own.
    const auto mix = [](std::uint64_t value, std::uint64_t factor) {
        value ^= value >> 31;
        value *= factor;
        return value ^ (value >> 29);
    };
    // Each lane starts from its own seed, so the two 64-bit results together give a 128-bit
    // identifier.
    std::array<std::uint64_t, 2> hashes = {0xcbf29ce484222325ULL, 0x9e3779b97f4a7c15ULL};
    std::size_t offset = 0;
    // Whole eight-byte words only; with 21 bytes the loop takes offsets 0 and 8 and leaves 5 for
    // the tail.
    for (; offset + 8 <= bytes.size(); offset += 8) {
        std::uint64_t word;
        // memcpy reads an unaligned word without breaking aliasing rules.
        std::memcpy(&word, bytes.data() + offset, sizeof word);
        hashes[0] = mix(hashes[0] ^ word, 0xbf58476d1ce4e5b9ULL);
        // The second lane adds a half-rotated word instead of xoring the plain one, so the two
        // lanes do not move together.
        hashes[1] = mix(hashes[1] + std::rotl(word, 32), 0x94d049bb133111ebULL);
    }
    // The last few bytes go in with their count in the top byte, so that a trailing zero byte
    // still changes the hashes.
    std::uint64_t tail = static_cast<std::uint64_t>(bytes.size() - offset) << 56;
    // With 5 bytes left, tail starts as 5 << 56 and the copy lays those 5 bytes over its first
    // bytes; an empty tail copies nothing and still mixes in its zero count.
    std::memcpy(&tail, bytes.data() + offset, bytes.size() - offset);
    hashes[0] = mix(hashes[0] ^ tail, 0xbf58476d1ce4e5b9ULL);
    hashes[1] = mix(hashes[1] + std::rotl(tail, 32), 0x94d049bb133111ebULL);
    return hashes;
}

// Numbers the file's objects, remembers where each one starts and ends the file with the
// cross-reference table and trailer.
class ObjectWriter {
public:
    // Slot 0 stands for object 0, the head of the free list, which is never written; real numbers
    // start at 1.
    explicit ObjectWriter(std::string& out) : out_(out), offsets_(1, 0) {}

    // A number is handed out before its object is written, so a dictionary can name an object that
    // comes later in the file; a number never passed to Write keeps offset 0.
    int Reserve() {
        offsets_.push_back(0);
        return static_cast<int>(offsets_.size() - 1);
    }

    // body is the object's whole value, such as a dictionary with its angle brackets.
    void Write(int number, std::string_view body) {
        Begin(number);
        out_ += body;
        out_ += "\nendobj\n";
    }

    // entries are the stream dictionary's entries but Length.
    void WriteStream(int number, std::string_view entries, std::string_view data) {
        Begin(number);
        out_ += "<<";
        out_ += entries;
        out_ += " /Length ";
        // Length is the size of data as given, so a compressed stream gives its compressed size.
        AppendPdfInteger(out_, static_cast<long long>(data.size()));
        out_ += ">>\nstream\n";
        out_ += data;
        out_ += "\nendstream\nendobj\n";
    }

    void Finish(int catalog, int info) {
        // The table's offset, which startxref gives at the very end.
        std::size_t table = out_.size();
        out_ += "xref\n0 ";
        AppendPdfInteger(out_, static_cast<long long>(offsets_.size()));
        out_ += "\n0000000000 65535 f \n";
        // Every entry is exactly 20 bytes: an offset of 1234 is copied right-aligned over the ten
        // zeros, giving "0000001234 00000 n " and a line feed.
        for (std::size_t number = 1; number < offsets_.size(); ++number) {
            char entry[21] = "0000000000 00000 n \n";
            char digits[20];
            auto end = std::to_chars(digits, digits + sizeof digits, offsets_[number]).ptr;
            std::size_t length = static_cast<std::size_t>(end - digits);
            std::copy(digits, end, entry + 10 - length);
            // Only 20 bytes go out; the 21st byte of entry is the literal's terminating zero.
            out_.append(entry, 20);
        }
        // The identifier tells files apart by their contents, which hold the creation date, so
        // the same document written at the same date gets the same identifier.
        std::string identifier = "<";
        // Hashes everything written so far, from the header through the table, but not the
        // trailer.
        for (std::uint64_t part : ContentHashes(out_)) {
            // Each 64-bit hash goes in as four 16-bit pieces, highest first.
            for (int shift = 48; shift >= 0; shift -= 16) {
                AppendPdfHexCode(identifier, static_cast<unsigned>(part >> shift & 0xffff));
            }
        }
        identifier += '>';
        out_ += "trailer\n<< /Size ";
        AppendPdfInteger(out_, static_cast<long long>(offsets_.size()));
        out_ += " /Root ";
        AppendPdfReference(out_, catalog);
        out_ += " /Info ";
        AppendPdfReference(out_, info);
        out_ += " /ID [" + identifier + ' ' + identifier + "] >>\nstartxref\n";
        AppendPdfInteger(out_, static_cast<long long>(table));
        out_ += "\n%%EOF\n";
    }

private:
    void Begin(int number) {
        // The offset points at the start of the "N 0 obj" line, which is what the cross-reference
        // entry must give; generation is always 0.
        offsets_[static_cast<std::size_t>(number)] = out_.size();
        AppendPdfInteger(out_, number);
        out_ += " 0 obj\n";
    }

    std::string& out_;
    std::vector<std::size_t> offsets_;
};

void AppendEntry(std::string& dictionary, std::string_view key, int objectNumber) {
    dictionary += key;
    dictionary += ' ';
    AppendPdfReference(dictionary, objectNumber);
}

// The Type 0 font and the objects below it; returns the Type 0 font's number.
// The subset of every font of the document. Subsets not kept from an earlier document are made
// side by side, one font per thread: a first document spends about a tenth of its time on them.
std::vector<std::shared_ptr<const PdfFontSubset>> FontSubsets(
    const std::vector<PdfResources::Font>& fonts) {
    // subsets keeps the order of fonts, so subsets[i] always belongs to fonts[i].
    std::vector<std::shared_ptr<const PdfFontSubset>> subsets;
    std::vector<std::size_t> missing;
    for (std::size_t index = 0; index < fonts.size(); ++index) {
        // KeptSubset makes nothing, so this pass is cheap and leaves null where work is needed.
        subsets.push_back(fonts[index].subsetter->KeptSubset(fonts[index].glyphs));
        if (!subsets.back()) {
            missing.push_back(index);
        }
    }
    std::vector<std::future<std::shared_ptr<const PdfFontSubset>>> others;
    // Every missing font but the first gets its own thread; the lambda holds the font by
    // reference, which stays valid because fonts outlives every get below.
    for (std::size_t position = 1; position < missing.size(); ++position) {
        const PdfResources::Font& font = fonts[missing[position]];
        others.push_back(std::async(std::launch::async,
                                    [&font] { return font.subsetter->Subset(font.glyphs); }));
    }
    if (!missing.empty()) {
        // The first missing font is made on the calling thread while the others run, so a single
        // missing font starts no thread.
        const PdfResources::Font& font = fonts[missing.front()];
        subsets[missing.front()] = font.subsetter->Subset(font.glyphs);
    }
    for (std::size_t position = 1; position < missing.size(); ++position) {
        // get waits for each thread and rethrows whatever its Subset raised; others[position - 1]
        // belongs to missing[position].
        subsets[missing[position]] = others[position - 1].get();
    }
    return subsets;
}

int WriteFont(ObjectWriter& objects, const PdfFontSubset& subset) {
    // Five consecutive numbers: the Type 0 font, its descendant CID font, the descriptor, the font
    // program and the ToUnicode map.
    int type0 = objects.Reserve();
    int cidFont = objects.Reserve();
    int descriptor = objects.Reserve();
    int program = objects.Reserve();
    int toUnicode = objects.Reserve();
    std::string name;
    AppendPdfName(name, subset.fontName);

    // Identity-H reads two-byte codes as CIDs directly, so page text can name glyphs by their ids.
    std::string body = "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                       " /Encoding /Identity-H /DescendantFonts [";
    AppendPdfReference(body, cidFont);
    body += ']';
    AppendEntry(body, " /ToUnicode", toUnicode);
    body += " >>";
    objects.Write(type0, body);

    // Compact outlines become a CIDFontType0 whose program is embedded as FontFile3 of subtype
    // OpenType; other fonts become CIDFontType2 with FontFile2.
    body = subset.compactOutlines ? "<< /Type /Font /Subtype /CIDFontType0 /BaseFont "
                                  : "<< /Type /Font /Subtype /CIDFontType2 /BaseFont ";
    body += name;
    body += " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
    AppendEntry(body, " /FontDescriptor", descriptor);
    body += " /W ";
    body += subset.widths;
    if (!subset.compactOutlines) {
        // Maps each CID to the glyph of the same id, which TrueType outlines need and the compact
        // form does not.
        body += " /CIDToGIDMap /Identity";
    }
    body += " >>";
    objects.Write(cidFont, body);

    body = "<< /Type /FontDescriptor /FontName " + name + ' ' + subset.descriptorMetrics;
    AppendEntry(body, subset.compactOutlines ? " /FontFile3" : " /FontFile2", program);
    body += " >>";
    objects.Write(descriptor, body);

    std::string entries = " /Filter /FlateDecode";
    if (subset.compactOutlines) {
        entries += " /Subtype /OpenType";
    } else {
        // Length1 is the program's length before compression, given for FontFile2 only.
        entries += " /Length1 ";
        AppendPdfInteger(entries, static_cast<long long>(subset.fontProgramLength));
    }
    // Both streams are declared FlateDecode, so the subset holds them already compressed.
    objects.WriteStream(program, entries, subset.fontProgram);
    objects.WriteStream(toUnicode, " /Filter /FlateDecode", subset.toUnicode);
    return type0;
}

int WriteImage(ObjectWriter& objects, const std::shared_ptr<const DecodedImage>& image) {
    std::shared_ptr<const PdfImage> encoded = PdfImageEncoder::Encode(image);
    // The image is reserved before its mask, so the mask gets the higher number yet is written
    // first.
    int object = objects.Reserve();
    std::string entries = " /Type /XObject /Subtype /Image " + encoded->entries;
    if (!encoded->maskSamples.empty()) {
        int mask = objects.Reserve();
        objects.WriteStream(mask, " /Type /XObject /Subtype /Image " + encoded->maskEntries,
                            encoded->maskSamples);
        AppendEntry(entries, " /SMask", mask);
    }
    std::string_view data = encoded->samples;
    // With no samples of its own, the image's data is the original JPEG bytes, unchanged.
    if (data.empty()) {
        const std::vector<std::uint8_t>& jpeg = image->JpegBytes();
        data = std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    }
    objects.WriteStream(object, entries, data);
    return object;
}

// Returns the outline dictionary's number, or 0 when the document has no outline.
int WriteOutline(ObjectWriter& objects, const Document& document, const std::vector<int>& pages) {
    const std::vector<OutlineEntry>& outline = document.Outline();
    if (outline.empty()) {
        return 0;
    }
    // The root and every entry get numbers before any is written, since each entry names its
    // parent, siblings and children.
    int root = objects.Reserve();
    std::vector<int> numbers;
    for (std::size_t index = 0; index < outline.size(); ++index) {
        numbers.push_back(objects.Reserve());
    }
    // Each entry hangs under the last entry a level up; every entry is open, so an entry's
    // count is all of its descendants.
    struct Links {
        int parent = -1;
        int previous = -1;
        int next = -1;
        int first = -1;
        int last = -1;
        int descendants = 0;
    };
    std::vector<Links> links(outline.size());
    std::vector<int> lastAtLevel;
    int firstTop = -1;
    int lastTop = -1;
    for (std::size_t index = 0; index < outline.size(); ++index) {
        auto entry = static_cast<int>(index);
        auto level = static_cast<std::size_t>(std::max(outline[index].level, 0));
        // Drops entries at this level or deeper, so the parent is the last one kept; a jump from
        // level 0 to level 3 still hangs just one level under the level-0 entry.
        lastAtLevel.resize(std::min(level, lastAtLevel.size()));
        int parent = lastAtLevel.empty() ? -1 : lastAtLevel.back();
        links[index].parent = parent;
        int& first = parent < 0 ? firstTop : links[static_cast<std::size_t>(parent)].first;
        int& last = parent < 0 ? lastTop : links[static_cast<std::size_t>(parent)].last;
        // With levels 0, 1, 1, 0, entry 1 becomes entry 0's first child, entry 2 is linked after
        // entry 1, and entry 3 follows entry 0 at the top.
        if (last >= 0) {
            links[static_cast<std::size_t>(last)].next = entry;
            links[index].previous = last;
        } else {
            first = entry;
        }
        last = entry;
        // Every ancestor up to the top gains one descendant, so in that example entry 0 ends with
        // a count of 2.
        for (int above = parent; above >= 0;
             above = links[static_cast<std::size_t>(above)].parent) {
            ++links[static_cast<std::size_t>(above)].descendants;
        }
        lastAtLevel.push_back(entry);
    }
    auto numberOf = [&](int entry) { return numbers[static_cast<std::size_t>(entry)]; };
    double pageHeight = document.Size().height;
    for (std::size_t index = 0; index < outline.size(); ++index) {
        const Links& link = links[index];
        std::string body = "<< /Title ";
        AppendPdfTextString(body, outline[index].title);
        AppendEntry(body, " /Parent", link.parent < 0 ? root : numberOf(link.parent));
        if (link.previous >= 0) {
            AppendEntry(body, " /Prev", numberOf(link.previous));
        }
        if (link.next >= 0) {
            AppendEntry(body, " /Next", numberOf(link.next));
        }
        if (link.first >= 0) {
            AppendEntry(body, " /First", numberOf(link.first));
            AppendEntry(body, " /Last", numberOf(link.last));
            body += " /Count ";
            AppendPdfInteger(body, link.descendants);
        }
        // A negative page index becomes 0 and one past the end becomes the last page written.
        std::size_t page = std::min(static_cast<std::size_t>(std::max(outline[index].pageIndex, 0)),
                                    pages.size() - 1);
        body += " /Dest [";
        AppendPdfReference(body, pages[page]);
        // XYZ with left 0 and top at the page height opens at the page's top-left corner; the
        // final 0 keeps the reader's zoom.
        body += " /XYZ 0 ";
        AppendPdfNumber(body, pageHeight);
        body += " 0] >>";
        objects.Write(numbers[index], body);
    }
    std::string body = "<< /Type /Outlines";
    AppendEntry(body, " /First", numberOf(firstTop));
    AppendEntry(body, " /Last", numberOf(lastTop));
    body += " /Count ";
    // Every entry is open, so the root counts all entries.
    AppendPdfInteger(body, static_cast<long long>(outline.size()));
    body += " >>";
    objects.Write(root, body);
    return root;
}

// "D:20240131143000-03'00'": local time now, or, when SOURCE_DATE_EPOCH holds a number of
// seconds, that moment in UTC, so that builds of the same document can be compared byte by byte.
std::string CreationDate() {
    std::time_t moment = std::time(nullptr);
    std::tm when{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    long long seconds = 0;
    const char* epochEnd = epoch != nullptr ? epoch + std::strlen(epoch) : nullptr;
    // The variable counts only when its whole value parses as a non-negative integer; "", "12x" or
    // "-5" fall back to local time now.
    if (epoch != nullptr && *epoch != '\0' &&
        std::from_chars(epoch, epochEnd, seconds).ptr == epochEnd && seconds >= 0) {
        moment = static_cast<std::time_t>(seconds);
        gmtime_r(&moment, &when);
    } else {
        localtime_r(&moment, &when);
    }
    // In UTC tm_gmtoff is 0, giving +00'00'; a local offset of -10800 seconds is -180 minutes,
    // written as -03'00'.
    long offsetMinutes = when.tm_gmtoff / 60;
    char sign = offsetMinutes < 0 ? '-' : '+';
    offsetMinutes = std::abs(offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'",
                  when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min,
                  when.tm_sec, sign, offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

int WriteInfo(ObjectWriter& objects, const DocumentInfo& info) {
    std::string body = "<<";
    const std::pair<std::string_view, const std::string*> fields[] = {
        {" /Title ", &info.title},
        {" /Author ", &info.author},
        {" /Subject ", &info.subject},
        {" /Creator ", &info.creator}};
    for (const auto& [key, value] : fields) {
        // Empty fields are left out; Producer and CreationDate are always written.
        if (!value->empty()) {
            body += key;
            AppendPdfTextString(body, *value);
        }
    }
    body += " /Producer ";
    AppendPdfTextString(body, Producer);
    body += " /CreationDate ";
    AppendPdfTextString(body, CreationDate());
    body += " >>";
    int number = objects.Reserve();
    objects.Write(number, body);
    return number;
}

}  // namespace

std::string PdfWriter::Write(const Document& document) {
    // WriteOutline clamps destinations to the last page written, which needs at least one page.
    if (document.PageCount() == 0) {
        throw ReportError("The document has no pages to write.");
    }
    std::string out;
    out.reserve(64 * 1024);
    // The comment's high bytes mark the file as binary for programs that guess.
    out += "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    ObjectWriter objects(out);
    // Catalog, page tree and resource dictionary take numbers 1 to 3 first, so page dictionaries
    // can name them before they exist.
    int catalog = objects.Reserve();
    int pageTree = objects.Reserve();
    int resourceDictionary = objects.Reserve();

    PageSize size = document.Size();
    // One dictionary prefix serves every page: the same size, parent and resource dictionary.
    std::string pageEntries = "<< /Type /Page";
    AppendEntry(pageEntries, " /Parent", pageTree);
    pageEntries += " /MediaBox [0 0 ";
    AppendPdfNumber(pageEntries, size.width);
    pageEntries += ' ';
    AppendPdfNumber(pageEntries, size.height);
    pageEntries += ']';
    AppendEntry(pageEntries, " /Resources", resourceDictionary);

    PdfResources resources;
    // Kept by the thread so that its memory is reused from page to page and file to file.
    thread_local std::string content;
    std::vector<int> pages;
    for (const Page& page : document.Pages()) {
        content.clear();
        // Playing a page adds its fonts, images and opacities to resources, which is why the
        // resource dictionary is written only after the last page.
        PdfPageWriter(document.Measurer(), resources, size, content).Play(page);
        int contents = objects.Reserve();
        // Each page's content is compressed and written at once, so only one page's content is
        // held at a time.
        objects.WriteStream(contents, " /Filter /FlateDecode", Deflate(content));
        int pageObject = objects.Reserve();
        std::string body = pageEntries;
        AppendEntry(body, " /Contents", contents);
        body += " >>";
        objects.Write(pageObject, body);
        pages.push_back(pageObject);
    }

    std::string fonts;
    std::vector<std::shared_ptr<const PdfFontSubset>> subsets = FontSubsets(resources.Fonts());
    for (std::size_t index = 0; index < subsets.size(); ++index) {
        int font = WriteFont(objects, *subsets[index]);
        AppendEntry(fonts, " /F" + std::to_string(index), font);
    }
    std::string images;
    for (std::size_t index = 0; index < resources.Images().size(); ++index) {
        int image = WriteImage(objects, resources.Images()[index]);
        AppendEntry(images, " /I" + std::to_string(index), image);
    }
    std::string opacities;
    for (std::size_t index = 0; index < resources.Opacities().size(); ++index) {
        const PdfResources::Opacity& opacity = resources.Opacities()[index];
        std::string body = "<< /Type /ExtGState /ca ";
        // Opacities are kept out of 255, so a fill of 128 becomes about 0.502.
        AppendPdfNumber(body, opacity.fill / 255.0);
        body += " /CA ";
        AppendPdfNumber(body, opacity.stroke / 255.0);
        body += " >>";
        int state = objects.Reserve();
        objects.Write(state, body);
        AppendEntry(opacities, " /G" + std::to_string(index), state);
    }
    std::string body = "<<";
    // Empty categories are left out, giving just "<< >>" when the pages use no resources.
    if (!fonts.empty()) {
        body += " /Font <<" + fonts + " >>";
    }
    if (!images.empty()) {
        body += " /XObject <<" + images + " >>";
    }
    if (!opacities.empty()) {
        body += " /ExtGState <<" + opacities + " >>";
    }
    body += " >>";
    objects.Write(resourceDictionary, body);

    body = "<< /Type /Pages /Kids [";
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (index > 0) {
            body += ' ';
        }
        AppendPdfReference(body, pages[index]);
    }
    body += "] /Count ";
    AppendPdfInteger(body, static_cast<long long>(pages.size()));
    body += " >>";
    objects.Write(pageTree, body);

    // The outline comes after the pages because its destinations need their object numbers.
    int outline = WriteOutline(objects, document, pages);
    int info = WriteInfo(objects, document.Info());
    body = "<< /Type /Catalog";
    AppendEntry(body, " /Pages", pageTree);
    if (outline != 0) {
        AppendEntry(body, " /Outlines", outline);
        body += " /PageMode /UseOutlines";
    }
    body += " >>";
    // Written last, the catalog still keeps its reserved number 1.
    objects.Write(catalog, body);
    objects.Finish(catalog, info);
    return out;
}

}  // namespace trevolan::report
