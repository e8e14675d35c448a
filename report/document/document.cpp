/*
 * Holds the display items' geometry helpers, the stable text dump and the document builder. Each
 * item kind reports its painted bounds and a one-line dump, and the free Bounds and Dump reach
 * them through std::visit. The builder owns the document until Finish checks the outline and hands
 * it out as a shared const Document, after which every edit throws. Page item lists are taken from
 * DisplayItemPool when a page is added and given back when the document is destroyed.
 */
#include "report/document/document.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/document/display_item_pool.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// Two decimals, never the process locale, and no "-0.00".
void AppendNumber(std::string& out, double value) {
    // Rounds to hundredths: 3.14159 becomes 3.14. A value such as -0.004 becomes negative zero,
    // which the test below turns into plain zero so it prints "0.00".
    double rounded = std::round(value * 100) / 100;
    if (rounded == 0) {
        rounded = 0;
    }
    char buffer[64];
    // to_chars ignores the locale, so the decimal point is always a dot.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
}

void AppendBox(std::string& out, const PageBox& box) {
    out += "box=";
    AppendNumber(out, box.x);
    out += ',';
    AppendNumber(out, box.y);
    out += ',';
    AppendNumber(out, box.width);
    out += ',';
    AppendNumber(out, box.height);
}

// Lowercase hex, with alpha written only when not opaque: red at alpha 128 dumps as "#ff000080",
// opaque red as "#ff0000".
void AppendColour(std::string& out, const Colour& colour) {
    static constexpr char digits[] = "0123456789abcdef";
    out += '#';
    auto appendByte = [&](std::uint8_t value) {
        out += digits[value >> 4];
        out += digits[value & 0x0f];
    };
    appendByte(colour.red);
    appendByte(colour.green);
    appendByte(colour.blue);
    if (colour.alpha != 255) {
        appendByte(colour.alpha);
    }
}

// Quotes text so that one item stays on one line of the dump.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char character : text) {
        switch (character) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other control bytes become \x and two hex digits, so 0x1b prints as "\x1b".
                // Bytes from 0x80 up, such as UTF-8 text, are copied unchanged.
                if (static_cast<unsigned char>(character) < 0x20) {
                    static constexpr char digits[] = "0123456789abcdef";
                    out += "\\x";
                    out += digits[static_cast<unsigned char>(character) >> 4];
                    out += digits[character & 0x0f];
                } else {
                    out += character;
                }
        }
    }
    out += '"';
}

const char* AlignmentName(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Left:
            return "left";
        case HorizontalAlignment::Centre:
            return "centre";
        case HorizontalAlignment::Right:
            return "right";
    }
    return "left";
}

const char* RotationName(TextRotation rotation) {
    switch (rotation) {
        case TextRotation::None:
            return "0";
        case TextRotation::Ccw90:
            return "90";
        case TextRotation::Ccw180:
            return "180";
        case TextRotation::Ccw270:
            return "270";
    }
    return "0";
}

// Widens the box by margin on every side.
PageBox Grow(const PageBox& box, double margin) {
    return {box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin};
}

}  // namespace

bool PageBox::Intersects(const PageBox& other) const {
    // Strict comparisons, so boxes that only share an edge do not intersect.
    return x < other.Right() && other.x < Right() && y < other.Bottom() && other.y < Bottom();
}

double TextRun::LineLengthPoints() const {
    bool sideways = rotation == TextRotation::Ccw90 || rotation == TextRotation::Ccw270;
    return sideways ? box.height : box.width;
}

std::string TextRun::Dump() const {
    std::string out = "text ";
    AppendBox(out, box);
    out += " font=";
    AppendQuoted(out, style.font.family);
    out += " size=";
    AppendNumber(out, style.font.sizePoints);
    if (style.font.bold) {
        out += " bold";
    }
    if (style.font.italic) {
        out += " italic";
    }
    out += " align=";
    out += AlignmentName(style.alignment);
    out += style.wrap == WordWrap::On ? " wrap=on" : " wrap=off";
    out += " rotation=";
    out += RotationName(rotation);
    out += clip == ClipMode::ToBox ? " clip=box" : " clip=none";
    out += " colour=";
    AppendColour(out, colour);
    out += ' ';
    AppendQuoted(out, text);
    return out;
}

PageBox Line::Bounds() const {
    PageBox box{std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x),
                std::abs(to.y - from.y)};
    // The stroke can reach half its width past the line in every direction. A line from 0,0 to
    // 10,0 of width 2 therefore bounds as -1,-1,12,2.
    return Grow(box, widthPoints / 2);
}

std::string Line::Dump() const {
    std::string out = "line ";
    AppendNumber(out, from.x);
    out += ',';
    AppendNumber(out, from.y);
    out += " to ";
    AppendNumber(out, to.x);
    out += ',';
    AppendNumber(out, to.y);
    out += " width=";
    AppendNumber(out, widthPoints);
    out += style == LineStyle::Solid ? " solid" : " dashed";
    out += " colour=";
    AppendColour(out, colour);
    return out;
}

PageBox Rectangle::Bounds() const {
    // The stroke is centred on the box edge, so half of it lies outside: box 10,10,100,50 with
    // stroke 2 gives 9,9,102,52.
    return strokeWidthPoints > 0 ? Grow(box, strokeWidthPoints / 2) : box;
}

std::string Rectangle::Dump() const {
    std::string out = "rectangle ";
    AppendBox(out, box);
    out += " stroke=";
    AppendNumber(out, strokeWidthPoints);
    out += " colour=";
    AppendColour(out, stroke);
    out += " fill=";
    if (fill) {
        AppendColour(out, *fill);
    } else {
        out += "none";
    }
    out += " radius=";
    AppendNumber(out, cornerRadiusPoints);
    return out;
}

PageBox Image::PictureBox() const {
    // With no picture there is nothing to size, so the box is used as for Stretch.
    if (!image || scaling == ImageScaling::Stretch) {
        return box;
    }
    double width = image->NaturalWidthPoints();
    double height = image->NaturalHeightPoints();
    // Zero natural sizes skip scaling, which would divide by zero. A 200 x 100 box with a 400 x
    // 100 picture gives scale min(0.5, 1) = 0.5, so the result is 200 x 50.
    if (scaling == ImageScaling::KeepAspect && width > 0 && height > 0) {
        double scale = std::min(box.width / width, box.height / height);
        width *= scale;
        height *= scale;
    }
    // Splits the spare room evenly, 25 above and below in that example. A Natural picture larger
    // than the box gets negative offsets and overhangs it.
    if (placement == ImagePlacement::Centre) {
        return {box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width, height};
    }
    return {box.x, box.y, width, height};
}

std::string Image::Dump() const {
    std::string out = "image ";
    AppendBox(out, box);
    if (image) {
        out += ' ';
        out += std::to_string(image->WidthPixels());
        out += 'x';
        out += std::to_string(image->HeightPixels());
        out += image->IsJpeg() ? " jpeg" : " png";
    } else {
        out += " empty";
    }
    switch (scaling) {
        case ImageScaling::Stretch:
            out += " scaling=stretch";
            break;
        case ImageScaling::KeepAspect:
            out += " scaling=keep-aspect";
            break;
        case ImageScaling::Natural:
            out += " scaling=natural";
            break;
    }
    out += placement == ImagePlacement::Centre ? " placement=centre" : " placement=top-left";
    return out;
}

std::string BarCode::Dump() const {
    std::string out = "barcode ";
    AppendBox(out, box);
    out += " module=";
    AppendNumber(out, moduleWidthPoints);
    out += " quiet=";
    out += std::to_string(quietZoneModules);
    out += " align=";
    out += AlignmentName(alignment);
    out += " colour=";
    AppendColour(out, colour);
    out += ' ';
    AppendQuoted(out, data);
    return out;
}

PageBox Bounds(const DisplayItem& item) {
    return std::visit([](const auto& value) { return value.Bounds(); }, item);
}

std::string Dump(const DisplayItem& item) {
    return std::visit([](const auto& value) { return value.Dump(); }, item);
}

// Writes a size and page-count line, then an info line only when some field is set, then one line
// per outline entry. Each page follows, numbered from 1, with its items indented two spaces.
std::string Document::Dump() const {
    std::string out = "document size=";
    AppendNumber(out, size_.width);
    out += 'x';
    AppendNumber(out, size_.height);
    out += " pages=";
    out += std::to_string(pages_.size());
    out += '\n';
    if (!info_.title.empty() || !info_.author.empty() || !info_.subject.empty() ||
        !info_.creator.empty()) {
        out += "info title=";
        AppendQuoted(out, info_.title);
        out += " author=";
        AppendQuoted(out, info_.author);
        out += " subject=";
        AppendQuoted(out, info_.subject);
        out += " creator=";
        AppendQuoted(out, info_.creator);
        out += '\n';
    }
    for (const OutlineEntry& entry : outline_) {
        out += "outline level=";
        out += std::to_string(entry.level);
        out += " page=";
        out += std::to_string(entry.pageIndex + 1);
        out += ' ';
        AppendQuoted(out, entry.title);
        out += '\n';
    }
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        out += "page ";
        out += std::to_string(index + 1);
        out += '\n';
        for (const DisplayItem& item : pages_[index].items) {
            out += "  ";
            out += report::Dump(item);
            out += '\n';
        }
    }
    return out;
}

// Gives each page's list to the thread's pool, which may keep its memory for a later AddPage.
Document::~Document() {
    for (Page& page : pages_) {
        DisplayItemPool::Give(std::move(page.items));
    }
}

DocumentBuilder::DocumentBuilder(PageSize size, std::shared_ptr<const TextMeasurer> measurer)
    : document_(new Document) {
    if (!measurer) {
        throw ReportError("A document needs a text measurer.");
    }
    document_->size_ = size;
    document_->measurer_ = std::move(measurer);
}

// Finish releases document_, so any edit after it throws here.
Document& DocumentBuilder::Target() {
    if (!document_) {
        throw ReportError("The document has already been finished.");
    }
    return *document_;
}

std::size_t DocumentBuilder::AddPage() {
    // Starts the page with a pooled list, so filling it can reuse an earlier document's capacity.
    Target().pages_.push_back(Page{DisplayItemPool::Take()});
    return document_->pages_.size() - 1;
}

std::size_t DocumentBuilder::PageCount() const { return document_ ? document_->pages_.size() : 0; }

void DocumentBuilder::Add(std::size_t pageIndex, DisplayItem item) {
    Items(pageIndex).push_back(std::move(item));
}

// Mutable access lets the layout rewrite added items, such as page counts, before Finish. An index
// past the last page throws with a 1-based number.
std::vector<DisplayItem>& DocumentBuilder::Items(std::size_t pageIndex) {
    std::vector<Page>& pages = Target().pages_;
    if (pageIndex >= pages.size()) {
        throw ReportError("Page " + std::to_string(pageIndex + 1) + " does not exist.");
    }
    return pages[pageIndex].items;
}

void DocumentBuilder::AddOutlineEntry(OutlineEntry entry) {
    Target().outline_.push_back(std::move(entry));
}

void DocumentBuilder::SetInfo(DocumentInfo info) { Target().info_ = std::move(info); }

std::shared_ptr<const Document> DocumentBuilder::Finish() {
    Target();
    // Starting at -1 forces the first entry to level 0.
    int previousLevel = -1;
    for (const OutlineEntry& entry : document_->outline_) {
        if (entry.pageIndex < 0 ||
            static_cast<std::size_t>(entry.pageIndex) >= document_->pages_.size()) {
            throw ReportError("The outline entry \"" + entry.title + "\" names page " +
                              std::to_string(entry.pageIndex + 1) + ", which does not exist.");
        }
        // An entry may go at most one level deeper than the one before it, and back up any amount:
        // levels 0,1,2,0,1 pass, while 0,2 and any negative level fail.
        if (entry.level < 0 || entry.level > previousLevel + 1) {
            throw ReportError("The outline entry \"" + entry.title + "\" skips a level.");
        }
        previousLevel = entry.level;
    }
    // Ownership moves to the shared pointer and document_ becomes null, so the builder refuses
    // further edits. If a check above throws, the document stays in the builder.
    return std::shared_ptr<const Document>(document_.release());
}

}  // namespace trevolan::report
