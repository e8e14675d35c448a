#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/nfe/nfe_versions.h"

namespace trevolan::fuzz {

// Converts the bytes as an invoice text of the layout with the templates shipped for manual 4.0;
// a refusal is one of the tree's exceptions. The dictionary layout reads a file, so its text is
// written to the scratch folder first.
void ConvertText(TLayoutConvKind layout, const std::uint8_t* data, std::size_t size);

}  // namespace trevolan::fuzz
