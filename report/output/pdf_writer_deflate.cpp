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

// On a DANFE's streams libdeflate's fastest level takes half the time of zlib's fastest level
// and makes files 4 % smaller; its level 6 gains only 5 % more at over twice the time.
constexpr int kCompressionLevel = 1;

}  // namespace

std::string_view Deflate(std::string_view input) {
    thread_local CompressorPtr compressor(libdeflate_alloc_compressor(kCompressionLevel));
    // Only ever grown: resizing a string to the bound at each call would clear it first.
    thread_local std::string buffer;
    if (!compressor) {
        throw ReportError("libdeflate cannot make a compressor (out of memory)");
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), input.size());
    if (buffer.size() < bound) {
        buffer.resize(bound);
    }
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), input.data(),
                                                         input.size(), buffer.data(), bound);
    if (written == 0) {
        throw ReportError("libdeflate cannot compress a PDF stream");
    }
    return {buffer.data(), written};
}

void AppendDeflated(std::string& out, std::string_view input) { out += Deflate(input); }

}  // namespace trevolan::report
