#pragma once

namespace trevolan::report {

// Heights come from millimetre conversions and font metrics; a hundredth of a point of slack
// keeps a box sized to its content from counting as too small.
inline constexpr double LayoutTolerance = 0.01;

}  // namespace trevolan::report
