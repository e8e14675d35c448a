#pragma once

#include <string>
#include <string_view>

// Deflate compression of PDF streams.
namespace trevolan::report {

// Streams are compressed by libdeflate, which works on whole buffers and compresses PDF
// content, font programs and pictures faster than zlib at the same ratio. Failures raise
// ReportError.

// The zlib stream (FlateDecode) of the input, in a buffer the thread keeps for the streams of
// every page: it lives until the thread's next call.
std::string_view Deflate(std::string_view input);
// Appends the zlib stream of the input to out, for streams made once (font programs, pictures).
void AppendDeflated(std::string& out, std::string_view input);

}  // namespace trevolan::report
