#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/document/document.h"
#include "report/template/template_model.h"

namespace trevolan::report::gui {

// What an element looks like in the designer, as display items the cairo player draws: texts
// with their fonts, data elements with the field they read, pictures, bar codes with sample
// data, lines and boxes. Coordinates are points from the top left of the element's band.
class DesignerSketch {
public:
    // Raises ReportError when an embedded picture does not decode.
    std::vector<DisplayItem> Items(const Element& element);

private:
    std::shared_ptr<const DecodedImage> Picture(const std::string& bytes);

    // Decoded embedded pictures by their bytes, so a repaint does not decode them again.
    std::map<std::string, std::shared_ptr<const DecodedImage>> pictures_;
};

}  // namespace trevolan::report::gui
