#pragma once

#include <functional>

namespace trevolan::report {

// The font size at which a text fits its line length, for elements that shrink their font
// rather than break or cut a value: the element's own size when the text fits, else smaller,
// never below a size that stays legible on paper.
class ShrinkToFit {
public:
    static constexpr double FloorPoints = 4;

    // widthAt gives the width of the text's widest line at a font size (its own line breaks
    // only). The size found is a multiple of a tenth of a point, so a document holds few sizes.
    static double Size(double sizePoints, double lineLengthPoints,
                       const std::function<double(double)>& widthAt);
};

}  // namespace trevolan::report
