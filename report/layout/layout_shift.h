#pragma once

#include <vector>

namespace trevolan::report {

// One element of a band for shifting: where it was designed, how tall it came out, and the
// element it shifts relative to (-1: none).
struct ShiftItem {
    double designTop = 0;
    double designHeight = 0;
    double height = 0;
    int anchor = -1;
};

// "Shift relative to": an element placed below a growing one moves down as far as that one's
// bottom moved, through chains of such elements. Shrinking moves nothing up.
class ShiftResolver {
public:
    // The top of each item; anchors must not go round in a circle (the template forbids it).
    static std::vector<double> Resolve(const std::vector<ShiftItem>& items);
};

}  // namespace trevolan::report
