/*
 * Serialises a ReportTemplate to indented UTF-8 XML through libxml2's text writer, in memory, and
 * can save that text to a file. WriteText validates the template, then a new Writer walks it from
 * the top: the Report root, Page and Output settings, the page bands, each group with its bands,
 * Detail, Summary and PageFooter. Each band lists its elements, and a subreport nests its own
 * groups and bands. Most attributes are compared with their default value and left out when they
 * match. Every libxml2 call goes through Check, which turns a negative result into a ReportError.
 */
#include "report/template/template_writer.h"

#include <charconv>
#include <cstdio>

#include "foundation/xml/libxml_handles.h"
#include "platform/file_io.h"
#include "report/text/report_error.h"
#include "report/template/template_reader.h"
#include "report/template/template_schema.h"

namespace trevolan::report {

namespace {

// Casts to libxml2's unsigned character type without changing the text, so callers must pass
// UTF-8.
const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::string NumberText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// Writes "#RRGGBB" for an opaque colour and "#RRGGBBAA" otherwise, in upper-case hex. For example,
// red 255, green 128, blue 0 gives "#FF8000" at alpha 255 and "#FF800080" at alpha 128.
std::string ColourText(const Colour& colour) {
    char buffer[16];
    if (colour.alpha == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", colour.red, colour.green,
                      colour.blue);
    } else {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", colour.red, colour.green,
                      colour.blue, colour.alpha);
    }
    return buffer;
}

// Left, and any value outside the listed cases, both end at "Left".
const char* AlignmentText(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Centre:
            return "Centre";
        case HorizontalAlignment::Right:
            return "Right";
        case HorizontalAlignment::Left:
            break;
    }
    return "Left";
}

// Maps the counter-clockwise rotations to degrees; None and any unlisted value give 0.
int RotationDegrees(TextRotation rotation) {
    switch (rotation) {
        case TextRotation::Ccw90:
            return 90;
        case TextRotation::Ccw180:
            return 180;
        case TextRotation::Ccw270:
            return 270;
        case TextRotation::None:
            break;
    }
    return 0;
}

// Owns one libxml2 memory buffer and a text writer that appends to it. An instance serves a single
// Write call, because Write releases the text writer before it reads the buffer.
class Writer {
public:
    // If either allocation fails, the constructor throws with libxml2's last error. Each nesting
    // level is indented by two spaces.
    Writer() {
        buffer_.reset(xmlBufferCreate());
        if (!buffer_) {
            ThrowXmlError<ReportError>(WriteFailure, xmlGetLastError());
        }
        writer_.reset(xmlNewTextWriterMemory(buffer_.get(), 0));
        if (!writer_) {
            ThrowXmlError<ReportError>(WriteFailure, xmlGetLastError());
        }
        Check(xmlTextWriterSetIndent(writer_.get(), 1));
        Check(xmlTextWriterSetIndentString(writer_.get(), Xml("  ")));
    }

    std::string Write(const ReportTemplate& reportTemplate) {
        const XmlErrorScope quiet;
        Check(xmlTextWriterStartDocument(writer_.get(), "1.0", "UTF-8", nullptr));
        // The root's children come in the fixed order below. Groups sit between PageHeader and
        // Detail, in the template's own order.
        Start("Report");
        Attribute("xmlns", TemplateSchema::Namespace());
        Attribute("version", std::to_string(TemplateReader::FormatVersion));
        TextIfSet("mainPipeline", reportTemplate.mainPipeline);
        WritePage(reportTemplate.settings);
        WriteOutput(reportTemplate.settings);
        WriteOptionalBand("PageBackground", reportTemplate.pageBackground);
        WriteOptionalBand("PageHeader", reportTemplate.pageHeader);
        for (const Group& group : reportTemplate.groups) {
            WriteGroup(group);
        }
        WriteBand("Detail", reportTemplate.detail);
        WriteOptionalBand("Summary", reportTemplate.summary);
        WriteOptionalBand("PageFooter", reportTemplate.pageFooter);
        End();
        Check(xmlTextWriterEndDocument(writer_.get()));
        // The text writer is released before the buffer is read, so that it passes any output it
        // still holds into the buffer. The buffer stays owned by buffer_ until the Writer is
        // destroyed.
        writer_.reset();
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                           static_cast<std::size_t>(xmlBufferLength(buffer_.get())));
    }

private:
    // This message goes with libxml2's last error to ThrowXmlError for every failure while the XML
    // is built.
    static constexpr const char* WriteFailure = "Não foi possível gravar o modelo de relatório";

    // The writer's calls return a negative number on failure.
    static void Check(int result) {
        if (result < 0) {
            ThrowXmlError<ReportError>(WriteFailure, xmlGetLastError());
        }
    }

    void Start(const char* name) { Check(xmlTextWriterStartElement(writer_.get(), Xml(name))); }
    void End() { Check(xmlTextWriterEndElement(writer_.get())); }

    // Works only while the current start tag is still open, because libxml2's writer refuses
    // attributes once a child element or text has been written. For that reason every method here
    // writes its attributes before any child.
    void Attribute(const char* name, const std::string& value) {
        Check(xmlTextWriterWriteAttribute(writer_.get(), Xml(name), Xml(value.c_str())));
    }
    void TextIfSet(const char* name, const std::string& value) {
        if (!value.empty()) {
            Attribute(name, value);
        }
    }
    // The comparison is exact: a width of 210.0 is left out, while 210.0001 is written as
    // "210.0001".
    void Number(const char* name, double value, double fallback) {
        if (value != fallback) {
            Attribute(name, NumberText(value));
        }
    }
    void Boolean(const char* name, bool value, bool fallback) {
        if (value != fallback) {
            Attribute(name, value ? "true" : "false");
        }
    }
    void ColourIfNot(const char* name, const Colour& colour, const Colour& fallback) {
        if (colour != fallback) {
            Attribute(name, ColourText(colour));
        }
    }
    // Unlike ColourIfNot, this has no default colour. An empty optional writes nothing, and any
    // set value is written, black included.
    void OptionalColour(const char* name, const std::optional<Colour>& colour) {
        if (colour) {
            Attribute(name, ColourText(*colour));
        }
    }

    // Paper defaults are 210 by 297 mm with 6.35 mm margins on each side. Any orientation other
    // than Landscape is left out.
    void WritePage(const ReportSettings& settings) {
        Start("Page");
        Number("width", settings.paperWidthMm, 210);
        Number("height", settings.paperHeightMm, 297);
        if (settings.orientation == PaperOrientation::Landscape) {
            Attribute("orientation", "Landscape");
        }
        Number("marginLeft", settings.margins.left, 6.35);
        Number("marginTop", settings.margins.top, 6.35);
        Number("marginRight", settings.margins.right, 6.35);
        Number("marginBottom", settings.margins.bottom, 6.35);
        End();
    }

    // The outline page title is compared with a default-constructed ReportSettings, not with a
    // literal. Any device that is neither Screen nor Pdf is written as "Printer".
    void WriteOutput(const ReportSettings& settings) {
        ReportSettings defaults;
        Start("Output");
        if (settings.device != DeviceType::Screen) {
            Attribute("device", settings.device == DeviceType::Pdf ? "PDF" : "Printer");
        }
        if (settings.copies != 1) {
            Attribute("copies", std::to_string(settings.copies));
        }
        TextIfSet("printer", settings.printerName);
        Boolean("printDialog", settings.showPrintDialog, true);
        Boolean("cancelDialog", settings.showCancelDialog, false);
        TextIfSet("pdfFile", settings.pdfFileName);
        Boolean("outline", settings.outlineEnabled, false);
        if (settings.outlinePageTitle != defaults.outlinePageTitle) {
            Attribute("outlinePageTitle", settings.outlinePageTitle);
        }
        Boolean("previewMaximized", settings.previewMaximized, true);
        End();
    }

    void WriteOptionalBand(const char* name, const std::optional<Band>& band) {
        if (band) {
            WriteBand(name, *band);
        }
    }

    // Attributes come first, then one child per element in the band's order. A height of 0 and
    // stretch off are left out.
    void WriteBand(const char* name, const Band& band) {
        Start(name);
        Number("height", band.heightMm, 0);
        Boolean("stretch", band.stretch, false);
        TextIfSet("printWhen", band.printWhen);
        for (const Element& element : band.elements) {
            WriteElement(element);
        }
        End();
    }

    // Only OnField is written, so any other break kind leaves breakOn out. Header is written
    // before Footer.
    void WriteGroup(const Group& group) {
        Start("Group");
        TextIfSet("name", group.name);
        if (group.breakOn == GroupBreak::OnField) {
            Attribute("breakOn", "Field");
        }
        TextIfSet("field", group.field);
        Boolean("newPage", group.newPage, false);
        Boolean("reprintHeader", group.reprintHeader, false);
        Boolean("keepTogether", group.keepTogether, false);
        Boolean("resetPageNumber", group.resetPageNumber, false);
        TextIfSet("outlineTitle", group.outlineTitle);
        WriteOptionalBand("Header", group.header);
        WriteOptionalBand("Footer", group.footer);
        End();
    }

    // The name is written even when it is empty, while box coordinates equal to 0 are left out.
    void WritePlacement(const Element& element) {
        Attribute("name", element.name);
        Number("left", element.box.left, 0);
        Number("top", element.box.top, 0);
        Number("width", element.box.width, 0);
        Number("height", element.box.height, 0);
        TextIfSet("shiftRelativeTo", element.shiftRelativeTo);
    }

    // wrapByDefault is the wrap value this element kind assumes: true for Memo and false for the
    // others. So a Memo writes wrap="false" only when its wrapping is off. The other defaults are
    // Arial at 10 points, Black, Left alignment and clipping to the box.
    void WriteTextLook(const TextFormat& format, bool wrapByDefault) {
        const FontSpec& font = format.style.font;
        if (font.family != "Arial") {
            Attribute("font", font.family);
        }
        Number("size", font.sizePoints, 10);
        Boolean("bold", font.bold, false);
        Boolean("italic", font.italic, false);
        ColourIfNot("colour", format.colour, Black);
        OptionalColour("background", format.background);
        if (format.style.alignment != HorizontalAlignment::Left) {
            Attribute("align", AlignmentText(format.style.alignment));
        }
        Boolean("wrap", format.style.wrap == WordWrap::On, wrapByDefault);
        Boolean("clip", format.clip == ClipMode::ToBox, true);
        if (format.rotation != TextRotation::None) {
            Attribute("rotation", std::to_string(RotationDegrees(format.rotation)));
        }
    }

    void WriteSource(const Element& element) {
        TextIfSet("pipeline", element.pipeline);
        TextIfSet("field", element.field);
    }

    // Each case opens its element and writes its attributes, then any child content. The single
    // End after the switch closes whichever element was opened.
    void WriteElement(const Element& element) {
        switch (element.kind) {
            case ElementKind::Label:
                Start("Label");
                WritePlacement(element);
                WriteTextLook(element.format, false);
                TextIfSet("text", element.text);
                break;
            case ElementKind::DataText:
                Start("DataText");
                WritePlacement(element);
                WriteTextLook(element.format, false);
                Boolean("shrinkToFit", element.format.shrinkToFit, false);
                WriteSource(element);
                TextIfSet("text", element.text);
                // Masks are child elements, so they must follow every attribute of DataText.
                for (const std::string& mask : element.masks) {
                    Check(xmlTextWriterWriteElement(writer_.get(), Xml("Mask"), Xml(mask.c_str())));
                }
                break;
            case ElementKind::Memo:
                Start("Memo");
                WritePlacement(element);
                WriteTextLook(element.format, true);
                Boolean("shrinkToFit", element.format.shrinkToFit, false);
                WriteSource(element);
                Boolean("stretch", element.stretch, false);
                break;
            case ElementKind::SystemVariable:
                Start("SystemVariable");
                WritePlacement(element);
                WriteTextLook(element.format, false);
                // "{page}" is the default format and is left out.
                if (element.text != "{page}") {
                    Attribute("format", element.text);
                }
                break;
            case ElementKind::Image:
                Start("Image");
                WritePlacement(element);
                // Any scaling other than KeepAspect or Natural is the default and is left out.
                if (element.picture.scaling == ImageScaling::KeepAspect) {
                    Attribute("scaling", "KeepAspect");
                } else if (element.picture.scaling == ImageScaling::Natural) {
                    Attribute("scaling", "Natural");
                }
                Boolean("centre", element.picture.placement == ImagePlacement::Centre, false);
                // The picture's bytes become base64 text content after all the attributes. An
                // empty picture writes no content.
                if (!element.picture.bytes.empty()) {
                    Check(xmlTextWriterWriteBase64(writer_.get(), element.picture.bytes.data(), 0,
                                                   static_cast<int>(element.picture.bytes.size())));
                }
                break;
            case ElementKind::BarCode:
                Start("BarCode");
                WritePlacement(element);
                WriteSource(element);
                TextIfSet("data", element.text);
                Number("moduleWidth", element.barCode.moduleWidthMm, 0);
                // Bar codes default to a quiet zone of 10 modules and to centre alignment, whereas
                // text defaults to left alignment.
                if (element.barCode.quietZoneModules != 10) {
                    Attribute("quietZone", std::to_string(element.barCode.quietZoneModules));
                }
                if (element.barCode.alignment != HorizontalAlignment::Centre) {
                    Attribute("align", AlignmentText(element.barCode.alignment));
                }
                ColourIfNot("colour", element.format.colour, Black);
                break;
            case ElementKind::Line:
                Start("Line");
                WritePlacement(element);
                if (element.shape.orientation == LineOrientation::Vertical) {
                    Attribute("orientation", "Vertical");
                }
                Number("penWidth", element.shape.penWidthMm, 0.2);
                if (element.shape.lineStyle == LineStyle::Dashed) {
                    Attribute("style", "Dashed");
                }
                ColourIfNot("colour", element.format.colour, Black);
                Boolean("stretchWithBand", element.stretch, false);
                break;
            case ElementKind::Rectangle:
                Start("Rectangle");
                WritePlacement(element);
                Number("penWidth", element.shape.penWidthMm, 0.2);
                Number("cornerRadius", element.shape.cornerRadiusMm, 0);
                ColourIfNot("colour", element.format.colour, Black);
                OptionalColour("fill", element.shape.fill);
                Boolean("stretchWithBand", element.stretch, false);
                break;
            case ElementKind::Subreport:
                Start("Subreport");
                WritePlacement(element);
                // This dereferences element.subreport, so a Subreport element must carry one.
                WriteSubreport(*element.subreport);
                break;
        }
        End();
    }

    // Runs inside the open Subreport element. The pipeline is always written, then the column
    // settings, then the children in this order: ColumnHeader, groups, Detail and Summary.
    void WriteSubreport(const Subreport& subreport) {
        Attribute("pipeline", subreport.pipeline);
        if (subreport.columns != 1) {
            Attribute("columns", std::to_string(subreport.columns));
        }
        Number("columnWidth", subreport.columnWidthMm, 0);
        Number("columnGap", subreport.columnGapMm, 0);
        if (subreport.order == ColumnOrder::DownThenAcross) {
            Attribute("order", "DownThenAcross");
        }
        Boolean("keepTogether", subreport.keepTogether, false);
        WriteOptionalBand("ColumnHeader", subreport.columnHeader);
        for (const Group& group : subreport.groups) {
            WriteGroup(group);
        }
        WriteBand("Detail", subreport.detail);
        WriteOptionalBand("Summary", subreport.summary);
    }

    XmlBufferPtr buffer_;
    XmlTextWriterPtr writer_;
};

}  // namespace

// Validate runs first, so its errors reach the caller before any XML is built. Each call uses a
// new Writer.
std::string TemplateWriter::WriteText(const ReportTemplate& reportTemplate) {
    reportTemplate.Validate();
    return Writer().Write(reportTemplate);
}

// Serialisation runs outside the try, so a ReportError it raises passes unchanged. Only failures
// from writing the file are rethrown as ReportError, naming the path and carrying the original
// message.
void TemplateWriter::WriteFile(const ReportTemplate& reportTemplate, const std::string& path) {
    std::string text = WriteText(reportTemplate);
    try {
        WriteFileAtomically(path, text);
    } catch (const Exception& error) {
        throw ReportError("Não foi possível gravar o modelo de relatório " + path + ": " +
                          error.Message());
    }
}

}  // namespace trevolan::report
