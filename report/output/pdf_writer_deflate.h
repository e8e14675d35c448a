#pragma once

#include <string>
#include <string_view>

// Deflate (zlib) compression of PDF streams.
namespace trevolan::report {

// Appends the zlib stream (FlateDecode) of the input to out, at zlib's fastest level: for page
// content, font programs and pictures it gives most of the size of the slower levels at a
// fraction of the time. Each thread keeps one compressor, so its large tables are allocated
// once instead of for every stream. Failures raise ReportError.
void AppendDeflated(std::string& out, std::string_view input);

}  // namespace trevolan::report
