/*
 * Turns the bytes of a report template into a ReportTemplate. ReadFile and ReadText both end in
 * ReadDocument, which decodes the text, parses it with libxml2 and refuses a DOCTYPE, a foreign
 * root or an unreadable or too new version. It then hands the tree to a SchemaCheck thread while
 * TemplateBuilder walks the same tree into the model through Attributes. The two outcomes are
 * joined afterwards: a schema violation outranks any ReportError from building or Validate. The
 * parsed tree is only read after parsing and must outlive the checking thread.
 */
#include "report/template/template_reader.h"

#include <glib.h>

#include <cstring>
#include <future>
#include <optional>

#include "foundation/xml/libxml_handles.h"
#include "platform/convert.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "report/template/template_schema.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// True only for element nodes whose local name matches exactly; the namespace is not compared, so
// callers depend on the root's namespace check in ReadDocument.
bool IsElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Used only to build error messages.
std::string NodeName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Reads one element's attributes. The schema has already checked their forms, so a conversion
// here cannot fail on a valid file; defaults are those of the schema.
class Attributes {
public:
    // Borrows the node without owning it, so an Attributes must not outlive the document tree.
    explicit Attributes(const xmlNode* node) : node_(node) {}

    // Presence decides whether the typed readers below parse the text at all: an absent attribute
    // yields the caller's fallback and is never parsed.
    bool Has(const char* name) const {
        return xmlHasNsProp(const_cast<xmlNode*>(node_), reinterpret_cast<const xmlChar*>(name),
                            nullptr) != nullptr;
    }

    // Copies the value into a std::string and lets XmlCharPtr release libxml's buffer. An absent
    // attribute yields fallback, but a present empty one yields "", not the fallback.
    std::string Text(const char* name, const std::string& fallback = "") const {
        XmlCharPtr value(
            xmlGetNoNsProp(const_cast<xmlNode*>(node_), reinterpret_cast<const xmlChar*>(name)));
        return value ? std::string(reinterpret_cast<const char*>(value.get())) : fallback;
    }

    // value starts as fallback only so that it is initialised; a failed parse never returns,
    // because Fail throws.
    double Number(const char* name, double fallback) const {
        if (!Has(name)) {
            return fallback;
        }
        double value = fallback;
        if (!TryParseDecimal(Trim(Text(name)), value)) {
            Fail(name);
        }
        return value;
    }

    int Integer(const char* name, int fallback) const {
        if (!Has(name)) {
            return fallback;
        }
        std::int64_t value = 0;
        // The range check keeps the cast below lossless: copies="3000000000" fits in 64 bits but
        // exceeds INT32_MAX, so it fails here. The schema's positiveInteger sets no upper bound.
        if (!TryStrToInt64(Trim(Text(name)), value) || value < INT32_MIN || value > INT32_MAX) {
            Fail(name);
        }
        return static_cast<int>(value);
    }

    // Only "true" and "1" give true; any other present value, including "false" and "0", gives
    // false.
    bool Boolean(const char* name, bool fallback) const {
        if (!Has(name)) {
            return fallback;
        }
        std::string value = Trim(Text(name));
        return value == "true" || value == "1";
    }

    // Accepts #RRGGBB or #RRGGBBAA. Length and the leading '#' are checked here; the hex digits
    // are checked only by the schema pattern. For example "#FF800080" gives red 255, green 128,
    // blue 0 and alpha 128, while "#FF8000" keeps alpha at 255.
    std::optional<Colour> OptionalColour(const char* name) const {
        if (!Has(name)) {
            return std::nullopt;
        }
        std::string value = Trim(Text(name));
        if ((value.size() != 7 && value.size() != 9) || value[0] != '#') {
            Fail(name);
        }
        // Each call reads the two characters starting at index at; indices 1, 3, 5 and 7 follow
        // the '#'.
        auto component = [&](std::size_t at) {
            return static_cast<std::uint8_t>(std::stoi(value.substr(at, 2), nullptr, 16));
        };
        Colour colour{component(1), component(3), component(5), 255};
        if (value.size() == 9) {
            colour.alpha = component(7);
        }
        return colour;
    }

    // An absent attribute yields fallback; a present malformed one still throws through
    // OptionalColour.
    Colour ColourOr(const char* name, Colour fallback) const {
        return OptionalColour(name).value_or(fallback);
    }

    // Names the attribute, the element and its source line. Because the schema check runs
    // alongside, this message reaches the user only when the schema finds no violation.
    [[noreturn]] void Fail(const char* name) const {
        throw ReportError("O atributo " + std::string(name) + " de " + NodeName(node_) +
                          " na linha " + std::to_string(xmlGetLineNo(node_)) +
                          " tem um valor inválido.");
    }

private:
    // Owned by the document tree, not by this object.
    const xmlNode* node_;
};

// Any value other than Centre or Right, including "", yields Left. Callers pass the schema default
// as the fallback text, which is how BarCode ends up centred when align is absent.
HorizontalAlignment ReadAlignment(const std::string& value) {
    if (value == "Centre") {
        return HorizontalAlignment::Centre;
    }
    return value == "Right" ? HorizontalAlignment::Right : HorizontalAlignment::Left;
}

// Maps the schema's four allowed rotations; any other integer, such as 45, falls back to None
// instead of failing.
TextRotation ReadRotation(int degrees) {
    switch (degrees) {
        case 90:
            return TextRotation::Ccw90;
        case 180:
            return TextRotation::Ccw180;
        case 270:
            return TextRotation::Ccw270;
        default:
            return TextRotation::None;
    }
}

// Turns an Image element's base64 text into raw bytes. The length is passed to the string
// constructor, so embedded zero bytes are kept. The buffer from g_base64_decode is copied and then
// released with g_free.
std::string DecodeBase64(const std::string& text) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::string decoded(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return decoded;
}

// Builds the model from a Report tree in one pass and keeps no state between calls. Its readers
// recurse: bands hold elements, a Subreport element holds bands and groups, and groups hold bands.
class TemplateBuilder {
public:
    // Children are taken in document order and matched by name, so the schema's sequence order is
    // not enforced here. Each Group is appended, while a repeated single band would replace the
    // earlier one. Unknown names and non-element nodes are skipped.
    ReportTemplate Build(const xmlNode* root) {
        ReportTemplate result;
        Attributes rootAttributes(root);
        // An absent mainPipeline gives "", the schema default.
        result.mainPipeline = rootAttributes.Text("mainPipeline");
        for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            if (IsElement(child, "Page")) {
                ReadPage(child, result.settings);
            } else if (IsElement(child, "Output")) {
                ReadOutput(child, result.settings);
            } else if (IsElement(child, "PageBackground")) {
                result.pageBackground = ReadBand(child);
            } else if (IsElement(child, "PageHeader")) {
                result.pageHeader = ReadBand(child);
            } else if (IsElement(child, "Group")) {
                result.groups.push_back(ReadGroup(child));
            } else if (IsElement(child, "Detail")) {
                result.detail = ReadBand(child);
            } else if (IsElement(child, "Summary")) {
                result.summary = ReadBand(child);
            } else if (IsElement(child, "PageFooter")) {
                result.pageFooter = ReadBand(child);
            }
        }
        return result;
    }

private:
    // Static because it fills settings in place. Its defaults repeat the schema's: 210 by 297 mm
    // in portrait, with 6.35 mm on every margin.
    static void ReadPage(const xmlNode* node, ReportSettings& settings) {
        Attributes attributes(node);
        settings.paperWidthMm = attributes.Number("width", 210);
        settings.paperHeightMm = attributes.Number("height", 297);
        // Only the exact text Landscape selects landscape; absence or any other text gives
        // portrait.
        settings.orientation = attributes.Text("orientation") == "Landscape"
                                   ? PaperOrientation::Landscape
                                   : PaperOrientation::Portrait;
        settings.margins.left = attributes.Number("marginLeft", 6.35);
        settings.margins.top = attributes.Number("marginTop", 6.35);
        settings.margins.right = attributes.Number("marginRight", 6.35);
        settings.margins.bottom = attributes.Number("marginBottom", 6.35);
    }

    static void ReadOutput(const xmlNode* node, ReportSettings& settings) {
        Attributes attributes(node);
        // Screen is used both when device is absent and for any unrecognised text.
        std::string device = attributes.Text("device", "Screen");
        settings.device = device == "PDF"       ? DeviceType::Pdf
                          : device == "Printer" ? DeviceType::Printer
                                                : DeviceType::Screen;
        settings.copies = attributes.Integer("copies", 1);
        settings.printerName = attributes.Text("printer");
        settings.showPrintDialog = attributes.Boolean("printDialog", true);
        settings.showCancelDialog = attributes.Boolean("cancelDialog", false);
        settings.pdfFileName = attributes.Text("pdfFile");
        settings.outlineEnabled = attributes.Boolean("outline", false);
        // Passing the current value as fallback keeps whatever ReportSettings already held when
        // the template gives no title; the schema declares no default for this attribute.
        settings.outlinePageTitle = attributes.Text("outlinePageTitle", settings.outlinePageTitle);
        settings.previewMaximized = attributes.Boolean("previewMaximized", true);
    }

    // Every element child becomes an Element, in document order. Comments are not element nodes,
    // and XML_PARSE_NOBLANKS keeps whitespace between elements out of the tree.
    Band ReadBand(const xmlNode* node) {
        Attributes attributes(node);
        Band band;
        band.heightMm = attributes.Number("height", 0);
        band.stretch = attributes.Boolean("stretch", false);
        band.printWhen = attributes.Text("printWhen");
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                band.elements.push_back(ReadElement(child));
            }
        }
        return band;
    }

    // Reads attributes first, then the Header and Footer bands in whichever order they appear;
    // other children are ignored.
    Group ReadGroup(const xmlNode* node) {
        Attributes attributes(node);
        Group group;
        group.name = attributes.Text("name");
        group.breakOn =
            attributes.Text("breakOn") == "Field" ? GroupBreak::OnField : GroupBreak::PerRecord;
        group.field = attributes.Text("field");
        group.newPage = attributes.Boolean("newPage", false);
        group.reprintHeader = attributes.Boolean("reprintHeader", false);
        group.keepTogether = attributes.Boolean("keepTogether", false);
        group.resetPageNumber = attributes.Boolean("resetPageNumber", false);
        group.outlineTitle = attributes.Text("outlineTitle");
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (IsElement(child, "Header")) {
                group.header = ReadBand(child);
            } else if (IsElement(child, "Footer")) {
                group.footer = ReadBand(child);
            }
        }
        // A field break needs a field. <Group name="Totals" breakOn="Field"/> passes the schema,
        // whose field default is "", but it throws here and reports the group's line.
        if (group.breakOn == GroupBreak::OnField && group.field.empty()) {
            throw ReportError("O grupo \"" + group.name + "\" na linha " +
                              std::to_string(xmlGetLineNo(node)) +
                              " quebra por campo, mas não informa o campo.");
        }
        return group;
    }

    // Shared by the four text kinds. wrapByDefault supplies wrap's default, which the schema's
    // TextLook group leaves undeclared: Memo passes true, while Label, DataText and SystemVariable
    // pass false.
    static void ReadTextLook(const Attributes& attributes, Element& element, bool wrapByDefault) {
        TextFormat& format = element.format;
        format.style.font.family = attributes.Text("font", "Arial");
        format.style.font.sizePoints = attributes.Number("size", 10);
        format.style.font.bold = attributes.Boolean("bold", false);
        format.style.font.italic = attributes.Boolean("italic", false);
        format.style.alignment = ReadAlignment(attributes.Text("align", "Left"));
        format.style.wrap =
            attributes.Boolean("wrap", wrapByDefault) ? WordWrap::On : WordWrap::Off;
        format.colour = attributes.ColourOr("colour", Black);
        format.background = attributes.OptionalColour("background");
        // rotation is read as an integer and then mapped, so an out-of-set value becomes None.
        format.rotation = ReadRotation(attributes.Integer("rotation", 0));
        // Clipping stays on unless clip is given as something other than true or 1.
        format.clip = attributes.Boolean("clip", true) ? ClipMode::ToBox : ClipMode::None;
    }

    // Reads the placement attributes common to every kind, then those of the element's own kind.
    // An unrecognised element name leaves kind at its default, with only placement filled.
    Element ReadElement(const xmlNode* node) {
        Attributes attributes(node);
        Element element;
        element.name = attributes.Text("name");
        element.box.left = attributes.Number("left", 0);
        element.box.top = attributes.Number("top", 0);
        element.box.width = attributes.Number("width", 0);
        element.box.height = attributes.Number("height", 0);
        element.shiftRelativeTo = attributes.Text("shiftRelativeTo");
        // Only these three kinds carry the DataSource attribute group in the schema.
        if (IsElement(node, "DataText") || IsElement(node, "Memo") || IsElement(node, "BarCode")) {
            element.pipeline = attributes.Text("pipeline");
            element.field = attributes.Text("field");
        }
        if (IsElement(node, "Label")) {
            element.kind = ElementKind::Label;
            ReadTextLook(attributes, element, false);
            element.text = attributes.Text("text");
        } else if (IsElement(node, "DataText")) {
            element.kind = ElementKind::DataText;
            ReadTextLook(attributes, element, false);
            element.format.shrinkToFit = attributes.Boolean("shrinkToFit", false);
            element.text = attributes.Text("text");
            // Each Mask child adds one entry, in document order; an empty <Mask/> still adds an
            // empty string.
            for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
                if (IsElement(child, "Mask")) {
                    XmlCharPtr mask(xmlNodeGetContent(child));
                    element.masks.emplace_back(mask ? reinterpret_cast<const char*>(mask.get())
                                                    : "");
                }
            }
        } else if (IsElement(node, "Memo")) {
            element.kind = ElementKind::Memo;
            ReadTextLook(attributes, element, true);
            element.format.shrinkToFit = attributes.Boolean("shrinkToFit", false);
            element.stretch = attributes.Boolean("stretch", false);
        } else if (IsElement(node, "SystemVariable")) {
            element.kind = ElementKind::SystemVariable;
            ReadTextLook(attributes, element, false);
            // A SystemVariable keeps its format string in text, defaulting to {page} as the schema
            // does.
            element.text = attributes.Text("format", "{page}");
        } else if (IsElement(node, "Image")) {
            element.kind = ElementKind::Image;
            std::string scaling = attributes.Text("scaling", "Stretch");
            element.picture.scaling = scaling == "KeepAspect" ? ImageScaling::KeepAspect
                                      : scaling == "Natural"  ? ImageScaling::Natural
                                                              : ImageScaling::Stretch;
            element.picture.placement = attributes.Boolean("centre", false)
                                            ? ImagePlacement::Centre
                                            : ImagePlacement::TopLeft;
            // xmlNodeGetContent returns the element's text content; a null result leaves the
            // picture bytes empty.
            XmlCharPtr content(xmlNodeGetContent(node));
            if (content) {
                element.picture.bytes = DecodeBase64(reinterpret_cast<const char*>(content.get()));
            }
        } else if (IsElement(node, "BarCode")) {
            element.kind = ElementKind::BarCode;
            element.text = attributes.Text("data");
            element.barCode.moduleWidthMm = attributes.Number("moduleWidth", 0);
            // Defaults follow the schema: module width 0 and a quiet zone of 10 modules.
            element.barCode.quietZoneModules = attributes.Integer("quietZone", 10);
            element.barCode.alignment = ReadAlignment(attributes.Text("align", "Centre"));
            element.format.colour = attributes.ColourOr("colour", Black);
        } else if (IsElement(node, "Line") || IsElement(node, "Rectangle")) {
            // Line and Rectangle share one reader that reads every shape attribute. The schema
            // decides which attributes each kind may carry, so a valid Rectangle always gets
            // Horizontal and Solid, and a valid Line gets a corner radius of 0 and no fill.
            bool line = IsElement(node, "Line");
            element.kind = line ? ElementKind::Line : ElementKind::Rectangle;
            element.shape.orientation = attributes.Text("orientation") == "Vertical"
                                            ? LineOrientation::Vertical
                                            : LineOrientation::Horizontal;
            element.shape.penWidthMm = attributes.Number("penWidth", 0.2);
            element.shape.lineStyle =
                attributes.Text("style") == "Dashed" ? LineStyle::Dashed : LineStyle::Solid;
            element.shape.cornerRadiusMm = attributes.Number("cornerRadius", 0);
            element.shape.fill = attributes.OptionalColour("fill");
            element.format.colour = attributes.ColourOr("colour", Black);
            // The schema calls this stretchWithBand; it is stored in the same stretch field that
            // Memo fills.
            element.stretch = attributes.Boolean("stretchWithBand", false);
        } else if (IsElement(node, "Subreport")) {
            element.kind = ElementKind::Subreport;
            // Held through a unique_ptr because a Subreport itself contains bands of Elements.
            element.subreport = std::make_unique<Subreport>(ReadSubreport(node));
        }
        return element;
    }

    // Reads column layout, then its bands and groups by name regardless of their order. Groups go
    // through ReadGroup, so the field-break check applies inside subreports too.
    Subreport ReadSubreport(const xmlNode* node) {
        Attributes attributes(node);
        Subreport subreport;
        subreport.pipeline = attributes.Text("pipeline");
        subreport.columns = attributes.Integer("columns", 1);
        subreport.columnWidthMm = attributes.Number("columnWidth", 0);
        subreport.columnGapMm = attributes.Number("columnGap", 0);
        subreport.order = attributes.Text("order") == "DownThenAcross"
                              ? ColumnOrder::DownThenAcross
                              : ColumnOrder::AcrossThenDown;
        subreport.keepTogether = attributes.Boolean("keepTogether", false);
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (IsElement(child, "ColumnHeader")) {
                subreport.columnHeader = ReadBand(child);
            } else if (IsElement(child, "Group")) {
                subreport.groups.push_back(ReadGroup(child));
            } else if (IsElement(child, "Detail")) {
                subreport.detail = ReadBand(child);
            } else if (IsElement(child, "Summary")) {
                subreport.summary = ReadBand(child);
            }
        }
        return subreport;
    }
};

// The schema check of one template on a thread of its own. Parsing the schema takes about as
// long as parsing a template, so it starts before the template is parsed; the thread then checks
// the tree while the caller builds the template from it (both only read the tree).
class SchemaCheck {
public:
    // The lambda captures this, so the object is neither copied nor moved. The thread begins
    // preparing the schema at once and then waits in Run until Start or the destructor supplies a
    // tree.
    SchemaCheck() : result_(std::async(std::launch::async, [this] { return Run(); })) {}
    // A template that was never handed over (it failed to parse) is not checked.
    ~SchemaCheck() {
        // Without this, the thread would block forever in handedOver_.get() and result_'s
        // destructor would wait on it. A null tree makes Run return "" at once.
        if (!started_) {
            document_.set_value(nullptr);
        }
    }
    SchemaCheck(const SchemaCheck&) = delete;
    SchemaCheck& operator=(const SchemaCheck&) = delete;

    // The tree must stay unchanged until Result returns.
    void Start(xmlDoc* document) {
        // started_ stops the destructor from setting the promise a second time, which std::promise
        // would reject with an exception.
        started_ = true;
        document_.set_value(document);
    }
    // The first schema violation, or "" when there is none.
    std::string Result() { return result_.get(); }

private:
    // Runs on the worker thread. If Prepare throws, the exception is stored in result_ and
    // rethrown by Result; the thread then never waits for the tree.
    std::string Run() {
        TemplateSchema::Prepare();
        xmlDoc* document = handedOver_.get();
        return document != nullptr ? TemplateSchema::Check(document) : std::string();
    }

    // Set only by Start.
    bool started_ = false;
    // Carries the tree from the caller to the thread; it is set exactly once, by Start or by the
    // destructor.
    std::promise<xmlDoc*> document_;
    // Obtained at construction so the thread has a future to wait on before Start is called.
    std::future<xmlDoc*> handedOver_ = document_.get_future();
    // Last: the thread starts once the members above exist, and is waited for before they go.
    std::future<std::string> result_;
};

// Returns a built template or throws ReportError naming sourceName; exceptions of other types pass
// through unchanged.
ReportTemplate ReadDocument(std::string_view bytes, const std::string& sourceName) {
    // Declared before the check so that the tree outlives the thread reading it.
    XmlDocPtr document;
    // Runs before SchemaCheck starts its thread, so this setup precedes the schema work on that
    // thread.
    InitializeXmlLibrary();
    // Created before decoding and parsing so the one-time schema parse overlaps them. On any early
    // throw below, its destructor releases the waiting thread.
    SchemaCheck schemaCheck;
    // Templates are UTF-8; a byte-order mark or Windows-1252 bytes are decoded first and the
    // declared encoding is then ignored, as for every XML text of the system.
    std::string text = DecodeTextBytes(bytes);
    const XmlErrorScope quiet;
    XmlParserCtxtPtr context(xmlNewParserCtxt());
    // xmlNewParserCtxt returns null when it cannot allocate a context, hence the out-of-memory
    // message.
    if (!context) {
        throw ReportError("Não foi possível ler o modelo de relatório " + sourceName +
                          ": memória insuficiente.");
    }
    // The decoded text is read as UTF-8 in place (no encoding named, none converted).
    document.reset(xmlCtxtReadMemory(
        context.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr,
        kSafeXmlParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS |
            XML_PARSE_COMPACT));
    // When the library left no describable error, the generic "malformed XML" text is used
    // instead.
    if (!document) {
        std::string parseError = DescribeXmlError(xmlCtxtGetLastError(context.get()));
        throw ReportError("Não foi possível ler o modelo de relatório " + sourceName + ": " +
                          (parseError.empty() ? "o XML está malformado" : parseError) + ".");
    }
    // A DOCTYPE leaves an internal or external subset on the document, so such a template is
    // refused even though parsing succeeded.
    if (document->intSubset != nullptr || document->extSubset != nullptr) {
        throw ReportError("Não foi possível ler o modelo de relatório " + sourceName +
                          ": ele contém uma declaração de tipo de documento (DOCTYPE).");
    }
    // The root must be a Report element whose namespace URI equals the schema's. A Report with no
    // namespace, or with another one, is reported as not a template, before any version or schema
    // message.
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr || !IsElement(root, "Report") || root->ns == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(root->ns->href), TemplateSchema::Namespace()) !=
            0) {
        throw ReportError("O arquivo " + sourceName + " não é um modelo de relatório.");
    }
    // The version is checked before the schema check starts, so a newer file gets the version
    // message. For example version="2" with FormatVersion 1 names format 2 against a limit of 1,
    // while "0" or "x" is reported as not a valid version.
    std::string version = Attributes(root).Text("version");
    std::int64_t versionNumber = 0;
    if (!TryStrToInt64(Trim(version), versionNumber) || versionNumber < 1) {
        throw ReportError("O modelo de relatório " + sourceName + " não tem uma versão válida.");
    }
    if (versionNumber > TemplateReader::FormatVersion) {
        throw ReportError("O modelo de relatório " + sourceName + " está no formato versão " +
                          IntToStr(versionNumber) + "; este programa lê até a versão " +
                          IntToStr(TemplateReader::FormatVersion) + ".");
    }
    // A schema violation is reported before anything the builder found.
    schemaCheck.Start(document.get());
    // Both outcomes are held so the schema result can be awaited before either one is reported.
    std::optional<ReportTemplate> result;
    std::optional<ReportError> buildError;
    // Only ReportError is held back. Any other exception leaves through the SchemaCheck
    // destructor, whose result_ waits for the thread, since Start has already run.
    try {
        result = TemplateBuilder().Build(root);
        result->Validate();
    } catch (const ReportError& error) {
        buildError = error;
    }
    // Blocks until the thread finishes, and rethrows anything the thread raised while preparing
    // the schema.
    std::string schemaError = schemaCheck.Result();
    if (!schemaError.empty()) {
        throw ReportError("O modelo de relatório " + sourceName + " é inválido: " + schemaError +
                          ".");
    }
    // Reached only for a schema-valid document, so the error here is one the schema cannot
    // express, such as a field break without a field or a failure in Validate.
    if (buildError) {
        throw ReportError("O modelo de relatório " + sourceName + " é inválido. " +
                          buildError->Message());
    }
    // result is set here: buildError is empty, so Build and Validate both returned normally.
    return std::move(*result);
}

}  // namespace

// The default reader takes the bytes from ReadFileBytes, passing kMaxDocumentFileBytes as its
// limit.
ReportTemplate TemplateReader::ReadFile(const std::string& path) {
    return ReadFile(
        path, [](const std::string& file) { return ReadFileBytes(file, kMaxDocumentFileBytes); });
}

// Only an Exception from readBytes is wrapped with the path. ReadDocument runs outside the try
// because its ReportError messages already name the path.
ReportTemplate TemplateReader::ReadFile(
    const std::string& path, const std::function<std::string(const std::string&)>& readBytes) {
    std::string bytes;
    try {
        bytes = readBytes(path);
    } catch (const Exception& error) {
        throw ReportError("Não foi possível ler o modelo de relatório " + path + ": " +
                          error.Message());
    }
    return ReadDocument(bytes, path);
}

// sourceName only appears in messages; nothing is read from disk.
ReportTemplate TemplateReader::ReadText(std::string_view bytes, const std::string& sourceName) {
    return ReadDocument(bytes, sourceName);
}

}  // namespace trevolan::report
