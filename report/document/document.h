#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "report/document/image_loader.h"
#include "report/text/text_measurer.h"

// The laid-out document: what the layout engine produces and every output (PDF, printer, preview,
// raster, tests) plays. Page coordinates are points (1/72 inch) from the top-left corner of the
// page, y growing downwards.
namespace trevolan::report {

inline constexpr double PointsPerMillimetre = 72.0 / 25.4;

struct PagePoint {
    double x = 0;
    double y = 0;

    bool operator==(const PagePoint&) const = default;
};

struct PageSize {
    double width = 0;
    double height = 0;

    bool operator==(const PageSize&) const = default;
};

struct PageBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    bool Intersects(const PageBox& other) const;
    bool operator==(const PageBox&) const = default;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    bool operator==(const Colour&) const = default;
};

inline constexpr Colour Black{0, 0, 0, 255};
inline constexpr Colour White{255, 255, 255, 255};

// Counter-clockwise turns as Windows counts them: 90 reads bottom to top, 270 top to bottom.
enum class TextRotation { None, Ccw90, Ccw180, Ccw270 };
enum class ClipMode { None, ToBox };

// A piece of text in a box. Lines start at the top of the box; alignment places each line along
// the line direction. For 90 and 270 degrees the lines run along the box's height, so the layout
// measures them with the box height as line length. The text is final: page numbers and counts
// ("{page}/{pages}", per document or per group) are resolved by the layout engine, which knows
// every page once its pass is over, before it writes the run.
struct TextRun {
    PageBox box;
    std::string text;
    TextStyle style;
    Colour colour = Black;
    TextRotation rotation = TextRotation::None;
    ClipMode clip = ClipMode::ToBox;

    // The length lines wrap at: the box side along the line direction.
    double LineLengthPoints() const;
    PageBox Bounds() const { return box; }
    std::string Dump() const;
};

enum class LineStyle { Solid, Dashed };

struct Line {
    PagePoint from;
    PagePoint to;
    double widthPoints = 0.5;
    LineStyle style = LineStyle::Solid;
    Colour colour = Black;

    PageBox Bounds() const;
    std::string Dump() const;
};

// A box, stroked when strokeWidthPoints is above zero and filled when fill is set.
struct Rectangle {
    PageBox box;
    double strokeWidthPoints = 0.5;
    Colour stroke = Black;
    std::optional<Colour> fill;
    // Zero for square corners.
    double cornerRadiusPoints = 0;

    PageBox Bounds() const;
    std::string Dump() const;
};

// Stretch fills the box; KeepAspect scales to fit inside it with the picture's proportions;
// Natural draws at the picture's own size. Pictures are always clipped to their box.
enum class ImageScaling { Stretch, KeepAspect, Natural };
enum class ImagePlacement { TopLeft, Centre };

struct Image {
    PageBox box;
    std::shared_ptr<const DecodedImage> image;
    ImageScaling scaling = ImageScaling::Stretch;
    ImagePlacement placement = ImagePlacement::TopLeft;

    // Where the picture itself lands (inside box for KeepAspect, possibly beyond it for Natural).
    PageBox PictureBox() const;
    PageBox Bounds() const { return box; }
    std::string Dump() const;
};

// A Code 128 symbol (code set chosen by libzint: set C for all-digit keys) with no human-readable
// text, bars the full height of the box. With moduleWidthPoints at zero the symbol and its quiet
// zones are scaled to the box width; otherwise each module has that width and the symbol is placed
// in the box by alignment. Empty data draws nothing.
struct BarCode {
    PageBox box;
    std::string data;
    double moduleWidthPoints = 0;
    // Modules left blank on each side of the bars.
    int quietZoneModules = 10;
    HorizontalAlignment alignment = HorizontalAlignment::Centre;
    Colour colour = Black;

    PageBox Bounds() const { return box; }
    std::string Dump() const;
};

using DisplayItem = std::variant<TextRun, Line, Rectangle, Image, BarCode>;

PageBox Bounds(const DisplayItem& item);
std::string Dump(const DisplayItem& item);

// Items are drawn in order: later items cover earlier ones.
struct Page {
    std::vector<DisplayItem> items;
};

// One bookmark. Level 0 entries are top level; an entry of level n + 1 belongs to the nearest
// entry of level n before it.
struct OutlineEntry {
    std::string title;
    int pageIndex = 0;
    int level = 0;

    bool operator==(const OutlineEntry&) const = default;
};

// Written into the PDF's information dictionary when set.
struct DocumentInfo {
    std::string title;
    std::string author;
    std::string subject;
    std::string creator;
};

class DocumentBuilder;

class Document {
public:
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    PageSize Size() const { return size_; }
    const std::vector<Page>& Pages() const { return pages_; }
    std::size_t PageCount() const { return pages_.size(); }
    const std::vector<OutlineEntry>& Outline() const { return outline_; }
    const DocumentInfo& Info() const { return info_; }
    // The measurer the texts were measured with; players shape with it so that they find the
    // layout's shaped texts and break lines identically.
    const TextMeasurer& Measurer() const { return *measurer_; }

    // A stable text form, one line per item with numbers in points to two decimals, for
    // golden-file tests.
    std::string Dump() const;

private:
    friend class DocumentBuilder;
    Document() = default;

    PageSize size_;
    std::vector<Page> pages_;
    std::vector<OutlineEntry> outline_;
    DocumentInfo info_;
    std::shared_ptr<const TextMeasurer> measurer_;
};

// Only the layout engine builds documents. Pages stay editable until Finish, so the layout can
// write page numbers and counts into its texts once it knows every page.
class DocumentBuilder {
public:
    DocumentBuilder(PageSize size, std::shared_ptr<const TextMeasurer> measurer);

    // Appends an empty page and returns its index.
    std::size_t AddPage();
    std::size_t PageCount() const;
    void Add(std::size_t pageIndex, DisplayItem item);
    std::vector<DisplayItem>& Items(std::size_t pageIndex);
    void AddOutlineEntry(OutlineEntry entry);
    void SetInfo(DocumentInfo info);
    // Raises ReportError when an outline entry names a page that does not exist or skips a level.
    std::shared_ptr<const Document> Finish();

private:
    // Raises ReportError once the document has been finished.
    Document& Target();

    std::unique_ptr<Document> document_;
};

}  // namespace trevolan::report
