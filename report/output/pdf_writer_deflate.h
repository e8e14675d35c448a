#pragma once

#include <string>
#include <string_view>

// Deflate compression of PDF streams.
namespace trevolan::report {

// Appends the zlib stream (FlateDecode) of the input to out, compressed by libdeflate, which
// works on whole buffers and compresses PDF content, font programs and pictures faster than zlib
// at the same ratio. Each thread keeps one compressor, so its tables are allocated once instead
// of for every stream. Failures raise ReportError.
void AppendDeflated(std::string& out, std::string_view input);

}  // namespace trevolan::report
