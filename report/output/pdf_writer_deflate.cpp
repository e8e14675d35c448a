#include "report/output/pdf_writer_deflate.h"

#include <libdeflate.h>

#include <memory>

#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};
using CompressorPtr = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// Measured on a DANFE page's content stream (46 kB): level 1 makes 9.9 kB with 1.3 million
// instructions; level 2 is 5 % smaller for 1.7 times the work, level 6 10 % smaller for 2.5
// times; zlib's level 1 is 8 % larger for 1.5 times.
constexpr int kCompressionLevel = 1;

libdeflate_compressor& ThreadCompressor() {
    // Each thread keeps one, so its tables are allocated once instead of for every stream.
    thread_local CompressorPtr compressor(libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor) {
        throw ReportError("libdeflate cannot make a compressor (out of memory)");
    }
    return *compressor;
}

// Compresses input into out, which has room for the compressor's bound; returns the length.
std::size_t Compress(libdeflate_compressor& compressor, std::string_view input, char* out,
                     std::size_t room) {
    const std::size_t written =
        libdeflate_zlib_compress(&compressor, input.data(), input.size(), out, room);
    if (written == 0) {
        throw ReportError("libdeflate cannot compress a PDF stream");
    }
    return written;
}

}  // namespace

std::string_view Deflate(std::string_view input) {
    libdeflate_compressor& compressor = ThreadCompressor();
    // Only ever grown: resizing a string to the bound at each call would clear it first.
    thread_local std::string buffer;
    const std::size_t bound = libdeflate_zlib_compress_bound(&compressor, input.size());
    if (buffer.size() < bound) {
        buffer.resize(bound);
    }
    return {buffer.data(), Compress(compressor, input, buffer.data(), bound)};
}

void AppendDeflated(std::string& out, std::string_view input) {
    libdeflate_compressor& compressor = ThreadCompressor();
    const std::size_t start = out.size();
    const std::size_t bound = libdeflate_zlib_compress_bound(&compressor, input.size());
    out.resize(start + bound);
    try {
        out.resize(start + Compress(compressor, input, out.data() + start, bound));
    } catch (...) {
        out.resize(start);
        throw;
    }
}

}  // namespace trevolan::report
