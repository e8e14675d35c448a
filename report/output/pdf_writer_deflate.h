#pragma once

#include <string>
#include <string_view>

// Deflate compression of PDF streams.
namespace trevolan::report {

// The zlib stream (FlateDecode) of the input, compressed by libdeflate, which works on whole
// buffers and compresses PDF content, font programs and pictures faster than zlib at the same
// ratio. Each thread keeps one compressor and one output buffer, so they are allocated once
// instead of for every stream; the result lives in that buffer until the thread's next call.
// Failures raise ReportError.
std::string_view Deflate(std::string_view input);
// Appends Deflate(input) to out.
void AppendDeflated(std::string& out, std::string_view input);

}  // namespace trevolan::report
