#pragma once

#include <cstddef>
#include <cstdint>

#include "danfe/danfe_dados.h"

namespace trevolan::fuzz {

// Fills the DANFE datasets from the bytes as an invoice XML, with the business-rule checks off
// so that every section of the document is read; a refusal is one of the tree's exceptions.
void FillDanfeDatasets(TvlxNFeDanfeDados& reader, const std::uint8_t* data, std::size_t size);

}  // namespace trevolan::fuzz
