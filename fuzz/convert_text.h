#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/nfe/nfe_versions.h"

namespace trevolan::fuzz {

// Converts the text as an invoice text of the layout with the converter's files (NFeDataSets.xml
// and the dic*.txt dictionaries) of the templates folder's "Conversor" folder; a refusal is one
// of the tree's exceptions. The dictionary layout reads a file, so its text is written to the
// scratch folder first.
void ConvertText(TLayoutConvKind layout, const std::string& text, const std::string& templates);

// The same with the bytes and the templates shipped for manual 4.0.
void ConvertText(TLayoutConvKind layout, const std::uint8_t* data, std::size_t size);

}  // namespace trevolan::fuzz
