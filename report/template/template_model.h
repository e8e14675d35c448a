#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/document/document.h"
#include "report/text/text_measurer.h"

// The report template: paper and output settings, bands, groups, subreports and elements, as the
// template file holds them. Plain data that the reader fills, the writer saves, the designer edits
// and the layout engine reads. Every length is in millimetres.
namespace trevolan::report {

enum class PaperOrientation { Portrait, Landscape };
enum class DeviceType { Screen, Printer, Pdf };

struct MarginsMm {
    double left = 6.35;
    double top = 6.35;
    double right = 6.35;
    double bottom = 6.35;

    bool operator==(const MarginsMm&) const = default;
};

// Where and how a report goes out: a template's defaults, which a driver may override per report.
struct OutputSettings {
    DeviceType device = DeviceType::Screen;
    int copies = 1;
    // Empty: the system's default printer.
    std::string printerName;
    bool showPrintDialog = true;
    bool showCancelDialog = false;
    std::string pdfFileName;

    bool operator==(const OutputSettings&) const = default;
};

struct ReportSettings : OutputSettings {
    // The sheet as it comes out of the printer; landscape turns it.
    double paperWidthMm = 210;
    double paperHeightMm = 297;
    PaperOrientation orientation = PaperOrientation::Portrait;
    MarginsMm margins;

    bool outlineEnabled = false;
    // Title of each page's outline entry; {page}, {pages}, {grouppage} and {grouppages} are
    // replaced as in system variables.
    std::string outlinePageTitle = "Página {grouppage}";
    bool previewMaximized = true;

    double PageWidthMm() const;
    double PageHeightMm() const;

    bool operator==(const ReportSettings&) const = default;
};

struct BoxMm {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const BoxMm&) const = default;
};

enum class ElementKind {
    Label,
    DataText,
    Memo,
    SystemVariable,
    Image,
    BarCode,
    Line,
    Rectangle,
    Subreport,
};

// How the text elements (label, data text, memo, system variable) look.
struct TextFormat {
    TextStyle style;
    Colour colour = Black;
    // No background: transparent.
    std::optional<Colour> background;
    TextRotation rotation = TextRotation::None;
    ClipMode clip = ClipMode::ToBox;
    // Data text and memo: a value wider than the box is printed in a smaller font (down to a
    // legible floor) rather than broken over lines or cut.
    bool shrinkToFit = false;

    bool operator==(const TextFormat&) const = default;
};

struct PictureSettings {
    // The embedded default picture: the bytes of a JPEG, PNG, BMP or GIF file (empty: none).
    std::string bytes;
    ImageScaling scaling = ImageScaling::Stretch;
    ImagePlacement placement = ImagePlacement::TopLeft;

    bool operator==(const PictureSettings&) const = default;
};

struct BarCodeSettings {
    // Zero scales the symbol to the element's width.
    double moduleWidthMm = 0;
    int quietZoneModules = 10;
    HorizontalAlignment alignment = HorizontalAlignment::Centre;

    bool operator==(const BarCodeSettings&) const = default;
};

enum class LineOrientation { Horizontal, Vertical };

// Lines run along the top edge (horizontal) or the left edge (vertical) of their box.
struct ShapeSettings {
    LineOrientation orientation = LineOrientation::Horizontal;
    double penWidthMm = 0.2;
    LineStyle lineStyle = LineStyle::Solid;
    double cornerRadiusMm = 0;
    std::optional<Colour> fill;

    bool operator==(const ShapeSettings&) const = default;
};

struct Subreport;

// One element of a band. The fields that a kind does not use keep their defaults.
struct Element {
    Element() = default;
    Element(ElementKind kind, std::string name, BoxMm box);
    Element(const Element& other);
    Element& operator=(const Element& other);
    Element(Element&&) noexcept = default;
    Element& operator=(Element&&) noexcept = default;
    ~Element();

    ElementKind kind = ElementKind::Label;
    // Unique in the template, compared without regard to case.
    std::string name;
    BoxMm box;
    // Another element of the same band; this one moves down as far as that one grows.
    std::string shiftRelativeTo;

    TextFormat format;
    // Label: its text. Data text: a composite of literals and "{Field}" references ("{{" and "}}"
    // stand for braces), used when field is empty. System variable: its format. Bar code: literal
    // data, used when field is empty.
    std::string text;
    // Empty: the pipeline of the band's report or subreport.
    std::string pipeline;
    std::string field;
    // Display formats; with several, the first that fits the data's length wins.
    std::vector<std::string> masks;
    // Memo: grows with its text and may split across pages (else clipped to its box).
    // Line and rectangle: reach the bottom of the band however far it stretches.
    bool stretch = false;

    PictureSettings picture;
    BarCodeSettings barCode;
    ShapeSettings shape;
    // Only for ElementKind::Subreport.
    std::unique_ptr<Subreport> subreport;

    bool operator==(const Element& other) const;
};

struct Band {
    double heightMm = 0;
    // A stretching band grows with its memos and subreports; a fixed one clips them.
    bool stretch = false;
    // In drawing order: later elements cover earlier ones.
    std::vector<Element> elements;
    // A composite like a data text's; when set, the band prints only for records where it is
    // not blank (a detail record that holds nothing but its link prints no row).
    std::string printWhen;

    bool operator==(const Band&) const = default;
};

enum class GroupBreak { OnField, PerRecord };

struct Group {
    std::string name;
    GroupBreak breakOn = GroupBreak::PerRecord;
    std::string field;
    bool newPage = false;
    bool reprintHeader = false;
    bool keepTogether = false;
    // Page numbers and counts restart in every instance of this group ({grouppage},
    // {grouppages}).
    bool resetPageNumber = false;
    // Outline entry of each instance, a composite like a data text's; empty: the break value.
    std::string outlineTitle;
    std::optional<Band> header;
    std::optional<Band> footer;

    bool operator==(const Group&) const = default;
};

enum class ColumnOrder { AcrossThenDown, DownThenAcross };

// A report inside an element, over a detail pipeline: it grows with its rows and may continue on
// following pages, repeating its column header there.
struct Subreport {
    std::string pipeline;
    int columns = 1;
    // Zero: the element's width shared out among the columns.
    double columnWidthMm = 0;
    double columnGapMm = 0;
    ColumnOrder order = ColumnOrder::AcrossThenDown;
    // Moves whole to the next page rather than split, where it fits there.
    bool keepTogether = false;
    // Printed at the top of every column and of every continuation.
    std::optional<Band> columnHeader;
    // Single-column subreports only.
    std::vector<Group> groups;
    Band detail;
    std::optional<Band> summary;

    bool operator==(const Subreport&) const = default;
};

struct ReportTemplate {
    ReportSettings settings;
    // Empty: the detail band prints once.
    std::string mainPipeline;
    // Behind everything, over the whole printable area, on every page.
    std::optional<Band> pageBackground;
    std::optional<Band> pageHeader;
    // Anchored at the bottom margin; always its own height.
    std::optional<Band> pageFooter;
    // Outermost first.
    std::vector<Group> groups;
    Band detail;
    std::optional<Band> summary;

    bool operator==(const ReportTemplate&) const = default;

    // Case-insensitive; nullptr when no element has the name. Subreports are searched too.
    Element* FindElement(std::string_view name);
    const Element* FindElement(std::string_view name) const;

    // Every element of every band, subreports included, in file order.
    void ForEachElement(const std::function<void(Element&)>& visit);
    void ForEachElement(const std::function<void(const Element&)>& visit) const;

    // Raises ReportError on a missing or repeated element name, a subreport element without its
    // definition, a shift towards an element that is not in the same band or that would go
    // round in a circle, a multi-column subreport with groups, and settings out of range.
    void Validate() const;
};

}  // namespace trevolan::report
