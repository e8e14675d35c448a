#include "report/output/pdf_writer_deflate.h"

#include <zlib.h>

#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

void CheckZlib(int result, const z_stream& stream, const char* what) {
    if (result != Z_OK && result != Z_STREAM_END) {
        throw ReportError(std::string(what) + ": " +
                          (stream.msg != nullptr ? stream.msg : zError(result)));
    }
}

// One zlib compressor, reset between streams.
class Deflater {
public:
    Deflater() { CheckZlib(deflateInit(&stream_, Z_BEST_SPEED), stream_, "Zlib cannot compress"); }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Append(std::string& out, std::string_view input) {
        CheckZlib(deflateReset(&stream_), stream_, "Zlib cannot compress");
        std::size_t start = out.size();
        out.resize(start + deflateBound(&stream_, static_cast<uLong>(input.size())));
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        stream_.avail_out = static_cast<uInt>(out.size() - start);
        int result = deflate(&stream_, Z_FINISH);
        if (result != Z_STREAM_END) {
            out.resize(start);
            CheckZlib(result == Z_OK ? Z_BUF_ERROR : result, stream_, "Zlib cannot compress");
        }
        out.resize(start + stream_.total_out);
    }

private:
    z_stream stream_{};
};

}  // namespace

void AppendDeflated(std::string& out, std::string_view input) {
    thread_local Deflater deflater;
    deflater.Append(out, input);
}

}  // namespace trevolan::report
