/*
 * Turns one template element into display items for the designer canvas, in points relative to the
 * element's band. Items switches on the element's kind: text kinds become an optional background
 * plus a text run, images become the decoded picture or a grey frame with the element's name, bar
 * codes get the element's text or fixed sample data, lines and rectangles take their pen and fill
 * from the shape settings, and a subreport becomes a frame naming its dataset. Decoded pictures
 * are cached by their bytes, so repeated repaints decode each distinct picture once.
 */
#include "report/gui/designer_sketch.h"

#include "report/document/image_loader.h"

namespace trevolan::report::gui {

namespace {

// Opaque mid grey, used for every placeholder frame and caption.
constexpr Colour placeholderColour{128, 128, 128, 255};
// Encodes in every code set, so the sketch shows real bars of a typical width.
constexpr const char* sampleBarCodeData = "35200114200166000187550010000000071000000072";

// Each millimetre value is scaled on its own, so the origin stays where the template puts it
// within the band.
PageBox Points(const BoxMm& box) {
    return {box.left * PointsPerMillimetre, box.top * PointsPerMillimetre,
            box.width * PointsPerMillimetre, box.height * PointsPerMillimetre};
}

// What a text element shows at design time: its text, or the field it reads.
std::string DesignText(const Element& element) {
    // For data text and memos the bound field wins, then the text, then the element's name, so an
    // element that reads field "total" shows "total" even when its text is set, and an empty one
    // still shows its name. Labels and system variables show their text as it is, even when empty.
    switch (element.kind) {
        case ElementKind::DataText:
        case ElementKind::Memo:
            if (!element.field.empty()) {
                return element.field;
            }
            return element.text.empty() ? element.name : element.text;
        default:
            return element.text;
    }
}

// A 0.5-point grey outline with no fill, drawn where nothing real can be shown.
Rectangle Placeholder(const PageBox& box) {
    Rectangle frame;
    frame.box = box;
    frame.strokeWidthPoints = 0.5;
    frame.stroke = placeholderColour;
    return frame;
}

// Captions are 7-point Arial, centred across the element's box.
TextRun PlaceholderText(const PageBox& box, std::string text) {
    TextRun run;
    run.box = box;
    run.text = std::move(text);
    run.style.font = {"Arial", 7};
    run.style.alignment = HorizontalAlignment::Centre;
    run.colour = placeholderColour;
    return run;
}

}  // namespace

std::vector<DisplayItem> DesignerSketch::Items(const Element& element) {
    std::vector<DisplayItem> items;
    PageBox box = Points(element.box);
    switch (element.kind) {
        case ElementKind::Label:
        case ElementKind::DataText:
        case ElementKind::Memo:
        case ElementKind::SystemVariable: {
            // The background is drawn only when one is set, and comes first so the text lands on
            // top of it.
            if (element.format.background) {
                Rectangle background;
                background.box = box;
                background.strokeWidthPoints = 0;
                background.fill = element.format.background;
                items.emplace_back(background);
            }
            TextRun run;
            run.box = box;
            run.text = DesignText(element);
            run.style = element.format.style;
            run.colour = element.format.colour;
            run.rotation = element.format.rotation;
            run.clip = element.format.clip;
            items.emplace_back(std::move(run));
            break;
        }
        case ElementKind::Image: {
            // An empty byte string yields no picture, which falls back to the frame with the
            // element's name.
            std::shared_ptr<const DecodedImage> picture = Picture(element.picture.bytes);
            if (picture) {
                items.emplace_back(
                    Image{box, picture, element.picture.scaling, element.picture.placement});
            } else {
                items.emplace_back(Placeholder(box));
                items.emplace_back(PlaceholderText(box, element.name));
            }
            break;
        }
        case ElementKind::BarCode: {
            BarCode barCode;
            barCode.box = box;
            // The element's own text is used only when no field is bound and the text is not
            // empty; a bound field or empty text gives the sample data, because the field's value
            // is not known at design time.
            barCode.data =
                element.field.empty() && !element.text.empty() ? element.text : sampleBarCodeData;
            barCode.moduleWidthPoints = element.barCode.moduleWidthMm * PointsPerMillimetre;
            barCode.quietZoneModules = element.barCode.quietZoneModules;
            barCode.alignment = element.barCode.alignment;
            items.emplace_back(std::move(barCode));
            break;
        }
        case ElementKind::Line: {
            Line line;
            // A line starts at the box's top-left corner; horizontal ones end at the right edge at
            // the same height, vertical ones at the bottom edge, so the box's other dimension has
            // no effect.
            line.from = {box.x, box.y};
            line.to = element.shape.orientation == LineOrientation::Horizontal
                          ? PagePoint{box.Right(), box.y}
                          : PagePoint{box.x, box.Bottom()};
            line.widthPoints = element.shape.penWidthMm * PointsPerMillimetre;
            line.style = element.shape.lineStyle;
            items.emplace_back(line);
            break;
        }
        case ElementKind::Rectangle: {
            Rectangle rectangle;
            rectangle.box = box;
            rectangle.strokeWidthPoints = element.shape.penWidthMm * PointsPerMillimetre;
            rectangle.fill = element.shape.fill;
            rectangle.cornerRadiusPoints = element.shape.cornerRadiusMm * PointsPerMillimetre;
            items.emplace_back(rectangle);
            break;
        }
        case ElementKind::Subreport: {
            // A subreport element without subreport settings gets an empty dataset name, and its
            // caption reads "name ()".
            std::string pipeline = element.subreport ? element.subreport->pipeline : std::string();
            items.emplace_back(Placeholder(box));
            items.emplace_back(PlaceholderText(box, element.name + " (" + pipeline + ")"));
            break;
        }
    }
    return items;
}

// Empty bytes return at once and are never stored. Otherwise the full byte string is the key, and
// whatever the loader returns is stored, so the same picture bytes are handed to the loader only
// once.
std::shared_ptr<const DecodedImage> DesignerSketch::Picture(const std::string& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    auto found = pictures_.find(bytes);
    if (found != pictures_.end()) {
        return found->second;
    }
    std::shared_ptr<const DecodedImage> picture = ImageLoader::FromBytes(bytes);
    pictures_.emplace(bytes, picture);
    return picture;
}

}  // namespace trevolan::report::gui
