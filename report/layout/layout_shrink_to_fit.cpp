#include "report/layout/layout_shrink_to_fit.h"

#include <algorithm>
#include <cmath>

#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

double ShrinkToFit::Size(double sizePoints, double lineLengthPoints,
                         const std::function<double(double)>& widthAt) {
    double floor = std::min(sizePoints, FloorPoints);
    double width = widthAt(sizePoints);
    if (width <= lineLengthPoints + LayoutTolerance || width <= 0) {
        return sizePoints;
    }
    // Widths grow nearly in proportion to the size; the steps below mend what rounding leaves.
    double size = std::floor(sizePoints * lineLengthPoints / width * 10) / 10;
    size = std::clamp(size, floor, sizePoints);
    while (size > floor && widthAt(size) > lineLengthPoints + LayoutTolerance) {
        size = std::max(floor, std::round((size - 0.1) * 10) / 10);
    }
    return size;
}

}  // namespace trevolan::report
